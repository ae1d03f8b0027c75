/*
 * Builds the names of the files the export writes, recognizes them again by the month they carry,
 * and reads, checks and writes the code=value lines of import files. LineFile keeps its lines as
 * raw bytes: parse splits them, bytes joins them with CR LF, and lastIndexOf serves both form and
 * amount, so the last line for a key wins. Amounts leave as text through amountText and come back
 * through amount, both held to the same 11-digit limit. importText turns user text into the
 * ISO-8859-2 bytes a line may hold.
 */
#include "declaration/line_file.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

#include "data/errors.h"

namespace declaration {

QString formId(const QDate& periodFrom) {
    // Two-digit year, zero padded, then "08M": 2026 gives "2608M" and 2005 gives "0508M".
    return QStringLiteral("%1").arg(periodFrom.year() % 100, 2, 10, QLatin1Char('0')) +
           QStringLiteral("08M");
}

QString importFileName(const QString& form, const QString& yearMonth, const QString& taxId) {
    return form + yearMonth + QLatin1Char('_') + taxId + QStringLiteral(".imp");
}

QString groupListName(const QString& fromCompact, const QString& toCompact) {
    // mid(4, 4) takes the mmdd of a yyyymmdd text: "20260101" and "20260131" give
    // "2108M_20260101_0131.txt".
    return QStringLiteral("2108M_") + fromCompact + QLatin1Char('_') + toCompact.mid(4, 4) +
           QStringLiteral(".txt");
}

QString exportFileMonth(const QString& fileName) {
    static const QRegularExpression own(
        QStringLiteral("^(?:[0-9]{2}08M([0-9]{6})_.*\\.imp|[0-9]{2}08M_([0-9]{6})_.*\\.xml|"
                       "2108M_([0-9]{6})[0-9]{2}_.*\\.txt)$"),
        QRegularExpression::CaseInsensitiveOption);
    // "2608M202601_8123456789.imp" and "2108M_20260101_0131.txt" both give "202601"; a name
    // matching no alternative leaves all three captures empty, giving "".
    const QRegularExpressionMatch match = own.match(fileName);
    // Only the group of the kind that matched holds anything.
    return match.captured(1) + match.captured(2) + match.captured(3);
}

bool isExportFile(const QString& fileName, const QString& yearMonth) {
    // The empty check stops a foreign file, whose month is "", from matching an empty yearMonth.
    return !yearMonth.isEmpty() && exportFileMonth(fileName) == yearMonth;
}

LineFile LineFile::parse(const QByteArray& bytes) {
    LineFile file;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // Without a further LF the rest is the last line; a file ending in LF adds no empty line,
        // because start then equals the size.
        const bool last = end < 0;
        if (last) end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        file.lines << line;
        start = end + 1;
    }
    return file;
}

QByteArray LineFile::bytes() const {
    QByteArray out;
    // The last line gets CR LF as well, so a parsed file written back ends with a line end whether
    // or not it had one.
    for (const QByteArray& line : lines) out += line + "\r\n";
    return out;
}

QString LineFile::form() const {
    const int index = lastIndexOf("$ny_azon");
    // mid(9) skips the nine bytes of "$ny_azon=", and the value is trimmed of blanks.
    return index < 0 ? QString() : QString::fromLatin1(lines.at(index).mid(9).trimmed());
}

int LineFile::lastIndexOf(const QByteArray& key) const {
    // The "=" in the prefix keeps key "2480" from matching a "24804=" line, and searching from the
    // end makes a repeated key yield its last line.
    const QByteArray prefix = key + '=';
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        if (lines.at(i).startsWith(prefix)) return i;
    }
    return -1;
}

namespace {
constexpr std::int64_t maxAmount = 99'999'999'999;  // 11 digits, the most an amount line holds
}  // namespace

std::optional<std::int64_t> LineFile::amount(const QByteArray& key) const {
    const int index = lastIndexOf(key);
    if (index < 0) return std::nullopt;
    // After trimming, toLongLong rejects fractions such as "12.5" and blanks inside the value,
    // which then throw below.
    const QByteArray value = lines.at(index).mid(key.size() + 1).trimmed();
    if (value.isEmpty()) return std::nullopt;
    bool ok = false;
    const std::int64_t number = value.toLongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' nem érvényes egész szám (%2= sor)")
                           .arg(QString::fromLatin1(value), QString::fromLatin1(key)));
    // Sums of such amounts stay far inside the number that holds them.
    if (number > maxAmount || number < -maxAmount)
        throw AppError(QStringLiteral("Az összeg több mint 11 jegyű: %1 (%2= sor)")
                           .arg(QString::fromLatin1(value), QString::fromLatin1(key)));
    return number;
}

LineFile readLineFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("A fájl nem olvasható: %1 (%2)")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    // A read that fails after a successful open throws too, so partial content is never parsed.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("A fájl nem olvasható: %1 (%2)")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    return LineFile::parse(bytes);
}

namespace {

QString checkedAmount(std::int64_t whole) {
    if (whole > maxAmount || whole < -maxAmount)
        throw AppError(QStringLiteral("Az összeg több mint 11 jegyű: %1").arg(whole));
    return QString::number(whole);
}
}  // namespace

QString amountText(double value) {
    const double rounded = std::round(value);  // halves away from zero
    // The range test comes before the cast because converting NaN, an infinity or an out-of-range
    // double to an integer is undefined; 2.5 gives "3" and -2.5 gives "-3".
    if (!std::isfinite(rounded) || std::fabs(rounded) > double(maxAmount))
        throw AppError(QStringLiteral("Az összeg több mint 11 jegyű: %1").arg(value, 0, 'f', 0));
    return checkedAmount(static_cast<std::int64_t>(rounded));
}

QString amountText(std::int64_t scaled, int scale) {
    std::int64_t unit = 1;
    // Scale 0 gives unit 1, a zero remainder and no rounding.
    for (int i = 0; i < scale; ++i) unit *= 10;
    // Division truncates toward zero, so rounding is done here by hand: 12350 at scale 2 gives
    // whole 123 and rest 50, and 100 >= 100 makes 124; -12350 gives -124; 12349 stays 123.
    std::int64_t whole = scaled / unit;
    const std::int64_t rest = scaled % unit;  // same sign as scaled
    if (rest * 2 >= unit) ++whole;
    if (rest * 2 <= -unit) --whole;
    return checkedAmount(whole);
}

namespace {
// ISO-8859-2: ASCII and the upper half from 0xA0; the C1 controls are never written.
const QHash<char16_t, char>& latin2Bytes() {
    // Built once, on first use, by decoding each byte from 0xA0 up; a byte the decoder turns into
    // the replacement character gets no entry.
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        QStringDecoder decoder("ISO-8859-2");
        for (int b = 0xA0; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            if (s.size() == 1 && s.at(0) != QChar(0xFFFD)) m.insert(s.at(0).unicode(), byte);
        }
        return m;
    }();
    return map;
}

// The ASCII form of typographic quotes and dashes; 0 when there is none.
char asciiForm(char16_t c) {
    switch (c) {
        case u'\u201C':
        case u'\u201D':
        case u'\u201E':
        case u'\u201F':
        case u'\u00AB':
        case u'\u00BB':
        case u'\u2033':
            return '"';
        case u'\u2018':
        case u'\u2019':
        case u'\u201A':
        case u'\u201B':
        case u'\u2039':
        case u'\u203A':
        case u'\u2032':
            return '\'';
        case u'\u2010':
        case u'\u2011':
        case u'\u2012':
        case u'\u2013':
        case u'\u2014':
        case u'\u2015':
        case u'\u2212':
            return '-';
        default:
            return 0;
    }
}
}  // namespace

std::optional<QByteArray> importText(const QString& value, QChar* bad) {
    const auto& map = latin2Bytes();
    QByteArray out;
    out.reserve(value.size());
    for (QChar ch : value) {
        const char16_t c = ch.unicode();
        // Tab, CR and LF fall in this range and are refused too.
        if (c < 0x20 || c == 0x7F) {
            // A control character (a line break would split the line) is the user's to mend.
            if (bad) *bad = ch;
            return std::nullopt;
        } else if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            // C1 controls and the Unicode line and paragraph separators become a blank rather than
            // a failure.
            out += ' ';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const char ascii = asciiForm(c)) {
            // Typographic marks are tried before the Latin-2 table: "Kovács – Kft." takes the byte
            // for á from the table and "-" for the en dash.
            out += ascii;
        } else if (const auto it = map.constFind(c); it != map.constEnd()) {
            out += it.value();
        } else {
            // A character beyond U+FFFF arrives as two surrogate halves, neither of which is in
            // the table, so *bad is set to the first half.
            if (bad) *bad = ch;
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace declaration
