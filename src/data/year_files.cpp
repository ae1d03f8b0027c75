/*
 * Manages the files of a working folder's years so that termaro.fdb is present at every moment.
 * This covers naming the current and earlier year databases, listing them, and carrying out a year
 * change. A change writes a synced journal first. The new year then waits under a hidden ready
 * name until switchToNewYear hard-links the closing file to its year name and renames the ready
 * file over termaro.fdb. recoverYearChange reads the journal and either completes that switch or
 * discards the leftovers, then releases any backup lock and removes the journal last. Each step
 * that later ones rely on is followed by an fsync of the file or its folder.
 */
#include "data/year_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/database.h"
#include "data/database_defaults.h"
#include "data/errors.h"

namespace years {

namespace {
// The match is case-insensitive, so "TERMARO_2025.FDB" is also listed as year 2025; the year must
// have exactly four digits.
const QRegularExpression earlierName(QStringLiteral("^termaro_([0-9]{4})\\.fdb$"),
                                     QRegularExpression::CaseInsensitiveOption);
// The building file and what the engine's creation leaves beside it while it makes it.
const QRegularExpression buildingName(QStringLiteral("^\\.+termaro-[0-9]{4}-uj.*\\.fdb$"));
const QRegularExpression readyName(QStringLiteral("^\\.termaro-([0-9]{4})-kesz\\.fdb$"));

// Compares device and inode, so two hard links to one file count as the same; any stat failure,
// such as a missing file, gives false.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString systemReason() {
    return QString::fromLocal8Bit(strerror(errno));
}

// Releases the backup lock a copy cut off in the middle left on the database (its changes wait
// in a delta file beside it until then).
void endStalledBackup(const QString& database) {
    if (!QFileInfo::exists(database)) return;
    guardQuietly(QStringLiteral("A félbemaradt mentés zárolása nem oldható fel"), [&] {
        Database db;
        db.attach(database, QString::fromLatin1(database_defaults::userName),
                  QString::fromLatin1(database_defaults::password),
                  QString::fromLatin1(database_defaults::charset));
        // Firebird reports 0 for the normal state; any other backup state is ended below.
        const bool stalled =
            db.firstValue(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE"))
                .asInteger() != 0;
        db.commit();
        if (stalled) {
            db.execute(QStringLiteral("ALTER DATABASE END BACKUP"), {});
            db.commit();
        }
        db.detach();
    });
}
}  // namespace

QString earlierFileName(int year) {
    // The year is zero-padded to four digits, so 987 gives "termaro_0987.fdb".
    return QStringLiteral("termaro_%1.fdb").arg(year, 4, 10, QLatin1Char('0'));
}

int earlierFileYear(const QString& fileName) {
    const QRegularExpressionMatch m = earlierName.match(QFileInfo(fileName).fileName());
    // Only the name part is matched, so a full path works too; 0 means the file is not an earlier
    // year's.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QList<YearFile> yearFiles(const QString& folder) {
    QList<YearFile> files;
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(currentFileName)).isFile())
        files.append({dir.filePath(currentFileName), 0});
    QList<YearFile> earlier;
    // Without QDir::Hidden the change's dot-prefixed files never appear in the list.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (const int year = earlierFileYear(name)) earlier.append({dir.filePath(name), year});
    }
    std::sort(earlier.begin(), earlier.end(),
              [](const YearFile& a, const YearFile& b) { return a.nameYear > b.nameYear; });
    return files + earlier;
}

QString buildingFile(const QString& folder, int newYear) {
    return QDir(folder).filePath(QStringLiteral(".termaro-%1-uj.fdb").arg(newYear));
}

QString readyFile(const QString& folder, int newYear) {
    return QDir(folder).filePath(QStringLiteral(".termaro-%1-kesz.fdb").arg(newYear));
}

QString journalFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(".termaro-evvaltas"));
}

bool syncPath(const QString& path) {
    // Opening read-only suffices for fsync and works for a folder as well, where fsync makes
    // created, renamed and removed entries durable.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString writeJournal(const QString& folder, int newYear, const QString& backupPartFile) {
    QFile journal(journalFile(folder));
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return journal.errorString();
    // Writes two key=value lines, for example "ev=2027" and "mentes=" followed by the path, which
    // is the form recoverYearChange parses.
    const QByteArray text = "ev=" + QByteArray::number(newYear) +
                            "\nmentes=" + QFile::encodeName(backupPartFile) + "\n";
    if (journal.write(text) != text.size() || !journal.flush()) return journal.errorString();
    journal.close();
    // Both the journal's data and its folder entry are synced, so the journal is on disk before
    // any step it is meant to recover.
    if (!syncPath(journal.fileName()) || !syncPath(folder)) return systemReason();
    return {};
}

void removeJournal(const QString& folder) {
    QFile::remove(journalFile(folder));
    syncPath(folder);
}

QString switchToNewYear(const QString& folder, int newYear) {
    const QDir dir(folder);
    const QString current = dir.filePath(currentFileName);
    const QString closing = dir.filePath(earlierFileName(newYear - 1));
    const QString ready = readyFile(folder, newYear);
    if (!QFileInfo::exists(ready)) return QStringLiteral("az új év adatbázisa hiányzik");
    bool linked = false;
    // When termaro.fdb already is the closing file, because a cut-off switch made the link, the
    // link step is skipped and a rerun goes straight to the rename.
    if (!sameFile(current, closing)) {
        // An unrelated file already under the closing name stops the change before anything is
        // touched.
        if (QFileInfo::exists(closing))
            return QStringLiteral("már van %1").arg(QDir::toNativeSeparators(closing));
        if (::link(QFile::encodeName(current).constData(),
                   QFile::encodeName(closing).constData()) != 0)
            return systemReason();
        linked = true;
        syncPath(folder);
    }
    // rename replaces termaro.fdb in one step, so a crash leaves either the old year or the new
    // one under that name.
    if (::rename(QFile::encodeName(ready).constData(), QFile::encodeName(current).constData()) !=
        0) {
        const QString reason = systemReason();
        // The closing year keeps its one name: the change did not happen.
        if (linked) QFile::remove(closing);
        return reason;
    }
    if (!syncPath(folder)) return systemReason();
    return {};
}

QString recoverYearChange(const QString& folder) {
    const QDir dir(folder);
    // A build cut off is thrown away: termaro.fdb was not touched by it.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (buildingName.match(name).hasMatch()) QFile::remove(dir.filePath(name));
    }
    QFile journal(journalFile(folder));
    if (!journal.exists()) {
        // Without the journal a ready file belongs to no change: nothing relies on it.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (readyName.match(name).hasMatch()) QFile::remove(dir.filePath(name));
        }
        return {};
    }
    int newYear = 0;
    QString backupPart;
    if (journal.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : journal.readAll().split('\n')) {
            // Other lines are ignored; a missing or non-numeric year leaves 0, and then no switch
            // is attempted.
            if (line.startsWith("ev=")) newYear = line.mid(3).trimmed().toInt();
            if (line.startsWith("mentes=")) backupPart = QFile::decodeName(line.mid(7));
        }
        journal.close();
    }
    QString news;
    const QString ready = newYear > 0 ? readyFile(folder, newYear) : QString();
    // Only a ready file lets the change finish; without one the cleanup below undoes it and the
    // news stays empty.
    if (!ready.isEmpty() && QFileInfo::exists(ready)) {
        const QString reason = switchToNewYear(folder, newYear);
        if (reason.isEmpty()) {
            news = QStringLiteral(
                       "A(z) %1. év megnyitása a legutóbbi futáskor megszakadt; most "
                       "befejeződött: a program a(z) %1. évben dolgozik.")
                       .arg(newYear);
        } else {
            // The ready file is removed on failure, so the next start does not retry, and the
            // earlier year keeps termaro.fdb.
            QFile::remove(ready);
            news = QStringLiteral(
                       "A(z) %1. év megnyitása a legutóbbi futáskor megszakadt, és nem "
                       "fejezhető be (%2); a program a korábbi évben dolgozik.")
                       .arg(newYear)
                       .arg(reason);
        }
    }
    // Ready files of any year are removed, whether the switch succeeded, failed or never ran.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (readyName.match(name).hasMatch()) QFile::remove(dir.filePath(name));
    }
    // The backup's partial file goes whether or not the change completed.
    if (!backupPart.isEmpty()) QFile::remove(backupPart);
    // The lock is released on whichever year now holds termaro.fdb.
    endStalledBackup(dir.filePath(currentFileName));
    // The journal goes last, so a recovery that is itself cut off runs again on the next start.
    removeJournal(folder);
    return news;
}

}  // namespace years
