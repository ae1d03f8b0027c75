/*
 * Escapes text for XML and finds characters XML cannot hold. xmlEscape() and appendXmlEscaped()
 * replace only "&", "<" and ">": the first builds a QString, the second appends UTF-8 to a
 * std::string. firstXmlForbidden() scans UTF-16 units and checks surrogate pairs.
 */
#include "exchange/xml_escape.h"

QString xmlEscape(const QString& text) {
    QString out;
    // Eight extra units leave room for a few entities before the string must grow.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

void appendXmlEscaped(std::string& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The three are ASCII, never part of a multi-byte sequence; text between them goes in runs.
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    for (const char* p = run; p < end; ++p) {
        const char* entity = nullptr;
        switch (*p) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            default:
                continue;
        }
        // Copies the unescaped run up to the special byte, then its entity. For example, "a<b"
        // gives "a", then "&lt;", then "b" at the end.
        out.append(run, static_cast<size_t>(p - run));
        out += entity;
        run = p + 1;
    }
    // Appends the tail after the last special byte, or the whole text when none occurs.
    out.append(run, static_cast<size_t>(end - run));
}

std::optional<QChar> firstXmlForbidden(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Fast path: printable units below the surrogate range are always allowed.
        if (u >= 0x20 && u < 0xD800) continue;
        if (u < 0x20) {
            if (u == u'\t' || u == u'\n' || u == u'\r') continue;
            return c;
        }
        // A high surrogate followed by a low one is a valid pair, so both units are skipped.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // Reaching here means a lone surrogate, or one of the two noncharacters U+FFFE and U+FFFF.
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) return c;
    }
    return std::nullopt;
}
