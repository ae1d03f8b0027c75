/*
 * Copies a Firebird database file under its backup lock. It locks the database with ALTER DATABASE
 * BEGIN BACKUP, copies the file byte for byte into "<target>.part", ends the lock and fixes the
 * copy with nbackup -F. It then attaches to the copy to check that its backup state is 0, and only
 * after that renames it to the target name. Every failure after the part file is created removes
 * that file and returns a BackupOutcome with a numbered message and, where one exists, the
 * underlying error text as detail.
 */
#include "maintenance/backup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "data/database.h"
#include "data/errors.h"
#include "data/tdata.h"

namespace {

BackupOutcome failure(const QString& message, const QString& detail = {}) {
    return {false, message, detail};
}

void attach(Database& db, const QString& path) {
    db.attach(path, QString::fromLatin1(TData::userName), QString::fromLatin1(TData::password),
              QString::fromLatin1(TData::charset));
}

// 0 normal, 1 stalled (backup lock held), 2 merge.
int backupState(Database& db) {
    std::unique_ptr<Cursor> cursor =
        db.open(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE"), {});
    QByteArray row;
    // A query that returns no row counts as state 0, the normal state.
    const int state = cursor->fetch(row) ? static_cast<int>(Cursor::unpack(row, 0).asInteger()) : 0;
    cursor.reset();
    db.commit();
    return state;
}

void alterBackup(Database& db, bool begin) {
    db.execute(begin ? QStringLiteral("ALTER DATABASE BEGIN BACKUP")
                     : QStringLiteral("ALTER DATABASE END BACKUP"),
               {});
    db.commit();
}

// Clears the copy's backup flag; the copy is closed, so nbackup opens it alone.
QString fixUpCopy(const QString& copy) {
    const QString nbackup = QStandardPaths::findExecutable(QStringLiteral("nbackup"));
    if (nbackup.isEmpty()) return QStringLiteral("nbackup not found");
    QProcess process;
    process.start(nbackup, {QStringLiteral("-F"), copy});
    // Waits at most 120000 ms, two minutes, for nbackup to finish.
    if (!process.waitForFinished(120000)) return QStringLiteral("nbackup did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // On a failed run, nbackup's error and standard output become the reason; an empty return
        // means success.
        return QString::fromLocal8Bit(process.readAllStandardError() +
                                      process.readAllStandardOutput())
            .trimmed();
    }
    return {};
}

// Copies the whole file `source` into `out`; "" when done, else the reason.
QString copyInto(const QString& source, QFile& out) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    QByteArray chunk;
    // Reads in chunks of 1 << 20 = 1048576 bytes. read returns an empty array both at end of file
    // and on error, so the check after the loop tells the two apart.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) return out.errorString();
    }
    if (in.error() != QFileDevice::NoError) return in.errorString();
    if (!out.flush()) return out.errorString();
    return {};
}

}  // namespace

std::optional<BackupOutcome> createPartFile(QFile& out) {
    // NewOnly fails when the file already exists, so two runs cannot write the same part file. On
    // success the file stays open, readable and writable by its owner only, and no outcome is
    // returned.
    if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return std::nullopt;
    // An existing part file means another run is writing it or an earlier run was cut off; any
    // other failure to open is reported with the file error.
    if (QFileInfo::exists(out.fileName()))
        return failure(QStringLiteral("Hiba350: Ebbe a mentésbe most egy másik gép ment (vagy egy "
                                      "megszakadt mentés maradéka): %1")
                           .arg(QDir::toNativeSeparators(out.fileName())));
    return failure(QStringLiteral("Hiba354: Az adatbázis másolása nem sikerült."),
                   out.errorString());
}

// The name has minute precision, so a second backup in the same minute gets the same name, and
// backupDatabase refuses it because the target already exists.
QString backupFileName(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy_MM_dd_HH_mm")) + QStringLiteral(".FDB");
}

BackupOutcome backupDatabase(const QString& source, const QString& target) {
    if (!QFileInfo(source).isFile()) {
        return failure(QStringLiteral("Hiba! A \"Honnan\" -ban megadott fálj nem létezik."));
    }
    const QFileInfo targetInfo(target);
    if (!targetInfo.absoluteDir().exists()) {
        return failure(QStringLiteral("Hiba351: A \"Hová\" könyvtár nem létezik: %1")
                           .arg(QDir::toNativeSeparators(targetInfo.absolutePath())));
    }
    if (targetInfo.exists()) {
        return failure(
            QStringLiteral("Hiba352: Ilyen nevü mentés már van (ebben a percben már készült "
                           "egy): %1")
                .arg(QDir::toNativeSeparators(targetInfo.absoluteFilePath())));
    }
    if (QFileInfo(source).canonicalFilePath() == targetInfo.absoluteFilePath()) {
        return failure(QStringLiteral("Hiba352: A mentés nem lehet maga az adatbázis."));
    }
    const QString part = targetInfo.absoluteFilePath() + QStringLiteral(".part");
    QFile out(part);
    if (auto refused = createPartFile(out)) return *refused;

    Database lock;
    try {
        attach(lock, source);
        if (backupState(lock) != 0) alterBackup(lock, false);  // left stalled by an earlier run
        alterBackup(lock, true);
    } catch (const std::exception& e) {
        out.close();
        QFile::remove(part);
        return failure(QStringLiteral("Hiba353: Az adatbázis mentésre nem zárolható."),
                       errorText(e));
    }

    // The backup lock is ended whether or not the copy worked, so a failed copy does not leave the
    // database in backup mode. A copy error is reported in preference to an error in ending the
    // lock.
    QString copyError = copyInto(source, out);
    out.close();
    const bool copied = copyError.isEmpty();
    QString endError;
    try {
        alterBackup(lock, false);
        lock.detach();
    } catch (const std::exception& e) {
        endError = errorText(e);
    }
    if (!copied) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba354: Az adatbázis másolása nem sikerült."), copyError);
    }
    if (!endError.isEmpty()) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba355: Az adatbázis mentési zárolása nem oldható fel."),
                       endError);
    }
    const QString fixError = fixUpCopy(part);
    if (!fixError.isEmpty()) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba356: A másolat nem tehetö használhatóvá (nbackup)."),
                       fixError);
    }
    try {
        Database check;
        attach(check, part);
        if (backupState(check) != 0) throw AppError(QStringLiteral("backup state is not 0"));
        check.detach();
    } catch (const std::exception& e) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba357: A másolat nem nyitható meg adatbázisként."),
                       errorText(e));
    }
    // The target name is given only after the copy has been fixed up and opened as a database, so
    // this function does not leave a half-written copy under that name.
    if (!QFile::rename(part, targetInfo.absoluteFilePath())) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba358: A másolat nem nevezhetö át: %1")
                           .arg(QDir::toNativeSeparators(targetInfo.absoluteFilePath())));
    }
    return {true,
            QStringLiteral("Az adatbázis átmásolva a \"Hová\" könyvtárba. Kérem ellenőrizze le."),
            {}};
}
