/*
 * Finds the settings files beside the program or in the working folder, and reads and edits INI
 * sections written in Windows-1250. readSection decodes a whole file and collects one section's
 * keys. writeValues works on raw byte lines, so lines it leaves alone keep their bytes, while it
 * matches sections and keys the same way readSection does; the result goes to writeFileSafely.
 * earlierYearDatabases reads its keys through readSection.
 */
#include "data/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "data/database_location.h"
#include "data/run_values.h"
#include "data/safe_file.h"
#include "data/win1250.h"

namespace settings {

// Both kinds of separator are searched, and lastIndexOf's -1 becomes 0, so a dot counts only
// inside the file name. "/a.b/prog" has its dot at 2, before the name's start at 5, so
// "termaro.ini" is appended and gives "/a.b/progtermaro.ini".
QString filePath(const QString& programPath, const QString& fileName) {
    const qsizetype nameStart = programPath.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype slash = programPath.lastIndexOf(QLatin1Char('\\')) + 1;
    const qsizetype dot = programPath.lastIndexOf(QLatin1Char('.'));
    if (dot < std::max(nameStart, slash)) return programPath + fileName;
    return programPath.left(dot) + fileName;
}

QString programPath(const RunValues& run) {
    return run.programFile.isEmpty() ? QCoreApplication::applicationFilePath() : run.programFile;
}

QString programSettingsPath(const QString& programPath, const QString& workFolder) {
    // Only the folder's writability is checked, not the file's, so a read-only termaro.ini in a
    // writable folder is still chosen.
    if (QFileInfo(QFileInfo(programPath).absolutePath()).isWritable())
        return filePath(programPath, QStringLiteral("termaro.ini"));
    return QDir(workFolder).filePath(QStringLiteral("termaro.ini"));
}

QString programSettingsPath(const RunValues& run, const QString& workFolder) {
    return programSettingsPath(programPath(run), workFolder);
}

QString besideProgram(const RunValues& run, const QString& fileName) {
    const QString program = programPath(run);
    // With an empty workFolder there is nowhere else to go, so the file stays beside the program
    // whether or not its folder is writable.
    if (run.workFolder.isEmpty() || QFileInfo(QFileInfo(program).absolutePath()).isWritable())
        return filePath(program, fileName);
    return QDir(run.workFolder).filePath(fileName);
}

// The file is decoded whole and split on '\n'; trimming also removes a '\r'. A '[' line with no
// ']' after it ends the current section. A section named twice contributes keys from both places,
// and the first value of each key wins.
std::map<QString, QString> readSection(const QString& path, const QString& section) {
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return values;
    const QString text = win1250::decode(file.readAll());
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            inSection = close > 0 &&
                        line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        // Only a matching pair of quotes is removed: 'a' becomes a, while a value opening with a
        // double quote and closing with a single quote stays as written.
        if (value.size() >= 2 &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        }
        if (values.find(key) == values.end()) values.emplace(key, value);  // the first one counts
    }
    return values;
}

namespace {
// One line of a file as read: its bytes without the line end, and the line end it had ("" for a
// last line without one).
struct RawLine {
    QByteArray text;
    QByteArray end;
};

// A '\r' belongs to the line end only when it comes right before '\n'. So "a\r\nb" gives ("a",
// "\r\n") and ("b", ""), a lone '\r' stays in the text, and empty bytes give no lines.
QList<RawLine> splitLines(const QByteArray& bytes) {
    QList<RawLine> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', from);
        if (newline < 0) {
            lines.append({bytes.mid(from), {}});
            break;
        }
        const qsizetype end = newline > from && bytes[newline - 1] == '\r' ? newline - 1 : newline;
        lines.append({bytes.mid(from, end - from), bytes.mid(end, newline + 1 - end)});
        from = newline + 1;
    }
    return lines;
}

// The section a header line opens ("" for a malformed one, which ends a section all the same),
// or nothing for any other line; read as readSection() reads it.
std::optional<QString> headerOf(const QString& trimmed) {
    if (!trimmed.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return close > 0 ? trimmed.mid(1, close - 1).trimmed() : QString();
}
}  // namespace

QString writeValues(const QString& path, const QString& section,
                    const std::vector<std::pair<QString, QString>>& values) {
    QByteArray bytes;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("A beállítófájl nem olvasható: %1 (%2)")
                .arg(QDir::toNativeSeparators(path), file.errorString());
        bytes = file.readAll();
        file.close();
    }
    QList<RawLine> lines = splitLines(bytes);
    // Every added line takes the first line end found in the file, so a file ending its lines with
    // "\n" gets "\n". A file with no line end at all, empty or a single line, gets "\r\n".
    QByteArray newline = QByteArrayLiteral("\r\n");  // a Windows file's, for a new file
    for (const RawLine& line : lines) {
        if (!line.end.isEmpty()) {
            newline = line.end;
            break;
        }
    }
    // Every new line is encoded before anything changes, so a value that Windows-1250 cannot hold
    // returns its reason and leaves the file untouched. Keys added later are written as spelled in
    // `values`.
    std::vector<QByteArray> encoded;
    for (const auto& [key, value] : values) {
        bool ok = true;
        encoded.push_back(win1250::encode(key + QLatin1Char('=') + value, &ok));
        if (!ok)
            return QStringLiteral(
                       "A(z) „%1” nem írható a beállítófájlba (%2): olyan karaktert "
                       "tartalmaz, amely nem Windows-1250 betű.")
                .arg(value, QDir::toNativeSeparators(path));
    }

    std::vector<bool> written(values.size(), false);
    bool inSection = false;
    // Comment lines count toward the section's end but blank lines do not. New keys therefore go
    // after the last key or comment, ahead of any blank lines that set the section apart from the
    // next one.
    qsizetype sectionEnd = -1;  // the last line of the first matching section that is not blank
    bool firstSectionDone = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = win1250::decode(lines[i].text).trimmed();
        if (const std::optional<QString> header = headerOf(line)) {
            // A later section with the same name is still searched for keys not yet set, as
            // readSection reads it. Only the first section's end receives added keys.
            if (inSection) firstSectionDone = true;
            inSection = header->compare(section, Qt::CaseInsensitive) == 0;
            if (inSection && !firstSectionDone) sectionEnd = i;
            continue;
        }
        if (!inSection || line.isEmpty()) continue;
        if (!firstSectionDone) sectionEnd = i;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char(';')) || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // Once a key is set, `written` keeps later lines with that key from changing, so only its
        // first line gets the new value.
        for (size_t k = 0; k < values.size(); ++k) {
            if (written[k] || key.compare(values[k].first, Qt::CaseInsensitive) != 0) continue;
            // The key keeps its own spelling; the first line of a key is the one read.
            lines[i].text = win1250::encode(key + QLatin1Char('=') + values[k].second);
            written[k] = true;
        }
    }
    QList<RawLine> added;
    for (size_t k = 0; k < values.size(); ++k)
        if (!written[k]) added.append({encoded[k], newline});
    if (!added.isEmpty()) {
        if (sectionEnd < 0) {
            // A section of its own after the file's last line, set off by a blank line.
            if (!lines.isEmpty()) {
                if (lines.last().end.isEmpty()) lines.last().end = newline;
                if (!lines.last().text.trimmed().isEmpty()) lines.append({{}, newline});
            }
            added.prepend(
                {win1250::encode(QLatin1Char('[') + section + QLatin1Char(']')), newline});
            // With sectionEnd on the last line, the inserts below follow it. For an empty file
            // sectionEnd is -1, so they start at the top.
            sectionEnd = lines.size() - 1;
        } else if (lines[sectionEnd].end.isEmpty()) {
            lines[sectionEnd].end = newline;  // the file's last line, now followed by the keys
        }
        for (qsizetype j = 0; j < added.size(); ++j) lines.insert(sectionEnd + 1 + j, added[j]);
    }
    QByteArray out;
    out.reserve(bytes.size() + 256);
    for (const RawLine& line : lines) out += line.text + line.end;
    return writeFileSafely(path, out);
}

// readSection lower-cases keys, so "Hely" followed by four digits matches in any case. The four
// digits become the int key, and a key with an empty value is skipped.
std::map<int, QString> earlierYearDatabases(const QString& path) {
    static const QRegularExpression yearKey(QStringLiteral("^hely(\\d{4})$"));
    std::map<int, QString> years;
    for (const auto& [key, value] : readSection(path, databaseSettingsSection)) {
        const QRegularExpressionMatch match = yearKey.match(key);
        if (match.hasMatch() && !value.isEmpty()) years.emplace(match.captured(1).toInt(), value);
    }
    return years;
}

}  // namespace settings
