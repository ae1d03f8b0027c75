#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Windows-1250, the code page of the database and of the text files the program writes.
namespace win1250 {
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}
// Encodes; characters outside the code page become '?' and set *ok to false.
QByteArray encode(const QString& text, bool* ok = nullptr);
bool canEncode(const QString& text);
// The first character of `text` that Windows-1250 cannot hold, or a null QChar.
QChar firstUnencodable(const QString& text);
// The first character the program does not store: one Windows-1250 cannot hold, a C0 control
// character or DEL (a paste brings them; the XML files the authority reads cannot carry them).
// Tab and line breaks pass where `lineBreaks` (a multi-line text); nothing when all pass.
std::optional<QChar> firstUnstorable(const QString& text, bool lineBreaks = false);
// A character as a message shows it: itself, or "U+000B" when it has no visible form.
QString shownChar(QChar c);
// A text from a file as a message shows it: every character the program does not store becomes
// "?", and a long text is cut after `length` characters.
QString shownText(const QString& text, qsizetype length = 60);
}  // namespace win1250
