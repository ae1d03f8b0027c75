/*
 * Converts Windows-1250 through two tables built once on first use: a 256-entry byte-to-UTF-16
 * array and a reverse hash from each mapped character back to its byte. decode and encode map one
 * UTF-16 unit to one byte and back. The check functions use the reverse hash to find characters
 * the code page or the stored data cannot hold.
 */
#include "data/win1250.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace {
struct Tables {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, unsigned char> fromUnicode;
    Tables() {
        QStringDecoder decoder("windows-1250");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QString s = decoder.decode(QByteArrayView(&byte, 1));
            // Each byte is decoded alone; a byte the decoder cannot map yields U+FFFD and stays
            // out of the reverse hash, so encode never produces it.
            char16_t u = s.isEmpty() ? u'\uFFFD' : s.at(0).unicode();
            if (b < 128) u = static_cast<char16_t>(b);  // ASCII whatever the decoder says
            toUnicode[b] = u;
            if (u != u'\uFFFD') fromUnicode.insert(u, static_cast<unsigned char>(b));
        }
    }
};
const Tables& tables() {
    // The function-local static is built on the first call only, and C++ makes that initialisation
    // thread-safe.
    static const Tables t;
    return t;
}
}  // namespace

namespace win1250 {
QString decode(const char* data, qsizetype size) {
    const auto& map = tables().toUnicode;
    // Output has one character per byte, since every Windows-1250 character is a single byte.
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) dst[i] = QChar(map[static_cast<unsigned char>(data[i])]);
    return out;
}

QByteArray encode(const QString& text, bool* ok) {
    const auto& map = tables().fromUnicode;
    QByteArray out(text.size(), Qt::Uninitialized);
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 128) {
            out[i] = static_cast<char>(u);
            continue;
        }
        const auto it = map.constFind(u);
        if (it == map.constEnd()) {
            out[i] = '?';
            all = false;
        } else {
            out[i] = static_cast<char>(it.value());
        }
    }
    if (ok) *ok = all;
    return out;
}

QChar firstUnencodable(const QString& text) {
    const auto& map = tables().fromUnicode;
    for (const QChar c : text) {
        // ASCII always encodes, so only units from 128 up are looked up.
        if (c.unicode() >= 128 && !map.contains(c.unicode())) return c;
    }
    return {};
}

std::optional<QChar> firstUnstorable(const QString& text, bool lineBreaks) {
    const auto& map = tables().fromUnicode;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20) {
            if (lineBreaks && (u == u'\t' || u == u'\n' || u == u'\r')) continue;
            return c;
        }
        // DEL is refused together with the C0 controls, although the code page holds it.
        if (u == 0x7F || (u >= 128 && !map.contains(u))) return c;
    }
    return std::nullopt;
}

QString shownChar(QChar c) {
    if (c.isPrint() && c.unicode() != 0xFFFD) return QString(c);
    // A vertical tab, for example, gives "U+000B": four hex digits, zero-padded and upper-cased.
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString shownText(const QString& text, qsizetype length) {
    QString shown = text.left(length);
    for (QChar& c : shown) {
        // Each character is checked alone, without lineBreaks, so tabs and line breaks also show
        // as '?'.
        if (firstUnstorable(QString(c))) c = u'?';
    }
    return text.size() > length ? shown + QStringLiteral("…") : shown;
}

bool canEncode(const QString& text) {
    return firstUnencodable(text).isNull();
}
}  // namespace win1250
