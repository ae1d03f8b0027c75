#pragma once

#include <QString>
#include <optional>
#include <string>

// A value as XML text: "&", "<" and ">" become the predefined entities, everything else stays
// as it is (quotes and control characters included), so the written bytes follow the value.
QString xmlEscape(const QString& text);

// Appends `text` as UTF-8 with the same escaping as xmlEscape().
void appendXmlEscaped(std::string& out, const QString& text);

// The first character XML 1.0 does not allow in a document at all, escaped or not (control
// characters other than tab and line breaks, U+FFFE, U+FFFF, a lone surrogate); nothing when
// every character may stand. Old data may still hold such characters: the writers refuse
// them instead of handing over a file no reader accepts.
std::optional<QChar> firstXmlForbidden(const QString& text);
