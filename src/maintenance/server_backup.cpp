/*
 * Makes a backup of a Firebird server database in a local file. backupFromServer checks the target
 * and creates "<target>.part" through createPartFile. streamBackup then drives the service
 * manager's backup action with "stdout" as its file, writing each received piece into the part
 * file. restoresAsDatabase restores the part with gbak into a temporary database and opens it.
 * Only when this works is the part renamed to its final name. Every failure removes the part file
 * and returns a numbered message, with the server's, the file system's or gbak's reason as its
 * detail.
 */
#include "maintenance/server_backup.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "data/database.h"
#include "data/database_location.h"
#include "data/errors.h"
#include "data/tdata.h"
#include "data/win1250.h"

using namespace Firebird;

namespace {

BackupOutcome failure(const QString& message, const QString& detail = {}) {
    return {false, message, detail};
}

// formatStatus writes the engine's error text into a 2048-byte buffer, which is decoded as WIN1250
// up to its terminating zero.
QString statusText(IMaster* master, IStatus* status) {
    char buffer[2048];
    master->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    return win1250::decode(buffer, static_cast<qsizetype>(std::strlen(buffer)));
}

// Service replies carry two-byte little-endian lengths: for example, bytes 0x10 and 0x02 give
// 0x0210, which is 528.
unsigned readLength(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

// Runs the backup service with "stdout" as its file and hands each piece of the stream to
// `out`; throws FbException for the server's refusals and failures, AppError-free.
void streamBackup(IMaster* master, ThrowStatusWrapper* s, const ServerName& where,
                  const QString& user, const QString& password, QFile& out, QString& writeError) {
    IUtil* util = master->getUtilInterface();
    IXpbBuilder* attach = util->getXpbBuilder(s, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    IXpbBuilder* start = nullptr;
    IProvider* provider = master->getDispatcher();
    IService* service = nullptr;
    // Releases the builders, the service and the provider on both the normal path and the thrown
    // path. service is set to null after detach, so cleanUp does not release it again.
    const auto cleanUp = [&] {
        if (start) start->dispose();
        attach->dispose();
        if (service) service->release();
        provider->release();
    };
    try {
        attach->insertTag(s, isc_spb_utf8_filename);  // the strings are UTF-8, as at attach
        attach->insertString(s, isc_spb_user_name, user.toUtf8().constData());
        attach->insertString(s, isc_spb_password, password.toUtf8().constData());
        const QByteArray manager = where.serviceManager.toUtf8();
        service = provider->attachServiceManager(s, manager.constData(), attach->getBufferLength(s),
                                                 attach->getBuffer(s));
        start = util->getXpbBuilder(s, IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(s, isc_action_svc_backup);
        start->insertString(s, isc_spb_dbname, where.database.toUtf8().constData());
        // With "stdout", the server sends the backup through the service's query replies instead
        // of writing a file on the server.
        start->insertString(s, isc_spb_bkp_file, "stdout");
        service->start(s, start->getBufferLength(s), start->getBuffer(s));

        // Each query asks for isc_info_svc_to_eof, that is, as much backup data as fits in the
        // 32768-byte buffer.
        const unsigned char receive[] = {isc_info_svc_to_eof};
        std::vector<unsigned char> buffer(32768);
        for (bool more = true; more;) {
            service->query(s, 0, nullptr, sizeof receive, receive,
                           static_cast<unsigned>(buffer.size()), buffer.data());
            const unsigned char* p = buffer.data();
            const unsigned char* const end = p + buffer.size();
            if (*p == isc_info_end) break;  // nothing more to say: the service has ended
            while (p < end && *p != isc_info_end) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_to_eof) {
                    // Each piece is a tag, a two-byte length and the data; a zero length marks the
                    // end of the stream.
                    const unsigned length = readLength(p);
                    p += 2;
                    if (length == 0) {
                        more = false;  // the stream is whole
                        break;
                    }
                    // After the first write error, the rest of the stream is still read and
                    // dropped, so the service runs to its end; writeError keeps the first reason.
                    if (writeError.isEmpty() &&
                        out.write(reinterpret_cast<const char*>(p), length) != length) {
                        writeError = out.errorString();
                    }
                    p += length;
                } else if (item == isc_info_truncated || item == isc_info_data_not_ready ||
                           item == isc_info_svc_timeout) {
                    continue;  // more comes with the next query
                } else {
                    // Any other item ends the reading, both of this reply and of the loop.
                    more = false;
                    break;
                }
            }
        }
        service->detach(s);
        service = nullptr;
        cleanUp();
    } catch (...) {
        cleanUp();
        throw;
    }
}

// Restores the backup with gbak into a temporary database of this machine (the embedded
// engine) and opens it: only a backup that comes back whole is kept. "" when it does.
QString restoresAsDatabase(const QString& backup) {
    // gbak must be on the PATH. The restored copy goes into a QTemporaryDir, which is removed with
    // its contents when folder goes out of scope.
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) return QStringLiteral("gbak not found");
    QTemporaryDir folder;
    if (!folder.isValid()) return folder.errorString();
    const QString restored = folder.filePath(QStringLiteral("restored.fdb"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -c creates a new database from the backup file, using the same user name as TData.
    process.start(gbak, {QStringLiteral("-c"), QStringLiteral("-user"),
                         QString::fromLatin1(TData::userName), backup, restored});
    // waitForFinished(-1) waits without a time limit; a false result means gbak did not run to
    // completion.
    if (!process.waitForFinished(-1)) return QStringLiteral("gbak did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAll()).trimmed();
    try {
        Database check;
        check.attach(restored, QString::fromLatin1(TData::userName),
                     QString::fromLatin1(TData::password), QString::fromLatin1(TData::charset));
        // A count over FJFEJ proves that the restored file opens and that the table can be read;
        // nothing is changed, so the transaction is rolled back.
        check.open(QStringLiteral("SELECT count(*) FROM FJFEJ"), {})->next();
        check.rollback();
        check.detach();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

}  // namespace

QString serverBackupFileName(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy_MM_dd_HH_mm")) + QStringLiteral(".FBK");
}

BackupOutcome backupFromServer(const QString& database, const QString& user,
                               const QString& password, const QString& target) {
    const QFileInfo targetInfo(target);
    if (!targetInfo.absoluteDir().exists()) {
        return failure(QStringLiteral("Hiba351: A \"Hová\" könyvtár nem létezik: %1")
                           .arg(QDir::toNativeSeparators(targetInfo.absolutePath())));
    }
    // Names are stamped to the minute, so a second backup made in the same minute meets this
    // refusal.
    if (targetInfo.exists()) {
        return failure(
            QStringLiteral("Hiba352: Ilyen nevü mentés már van (ebben a percben már készült "
                           "egy): %1")
                .arg(QDir::toNativeSeparators(targetInfo.absoluteFilePath())));
    }
    const ServerName where = splitServerName(database);
    if (where.server.isEmpty() || where.database.isEmpty()) {
        return failure(QStringLiteral("Hiba359: Az adatbázis mentése a szerveren nem sikerült."),
                       QStringLiteral("not a server database: %1").arg(database));
    }
    const QString part = targetInfo.absoluteFilePath() + QStringLiteral(".part");
    QFile out(part);
    // When the part file cannot be made, createPartFile's refusal is returned unchanged.
    if (auto refused = createPartFile(out)) return *refused;
    IMaster* master = fb_get_master_interface();
    IStatus* status = master->getStatus();
    // ThrowStatusWrapper turns every failing interface call into an FbException, which is caught
    // below.
    ThrowStatusWrapper wrapper(status);
    QString serverError;
    QString writeError;
    try {
        streamBackup(master, &wrapper, where, user, password, out, writeError);
    } catch (const FbException& e) {
        // The text is read from the exception's status before the status is disposed below.
        serverError = statusText(master, e.getStatus());
    }
    status->dispose();
    // The flush comes before close, so a failure of buffered writes is still caught and reported.
    if (writeError.isEmpty() && !out.flush()) writeError = out.errorString();
    out.close();
    if (!serverError.isEmpty()) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba359: Az adatbázis mentése a szerveren nem sikerült."),
                       serverError);
    }
    // A part file of zero bytes counts as a failure even when no write error was recorded.
    if (!writeError.isEmpty() || QFileInfo(part).size() == 0) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba354: Az adatbázis másolása nem sikerült."),
                       writeError.isEmpty() ? QStringLiteral("empty backup") : writeError);
    }
    // The part file is renamed only after it has been restored and opened as a database.
    const QString restoreError = restoresAsDatabase(part);
    if (!restoreError.isEmpty()) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba357: A mentés nem állítható vissza adatbázissá."),
                       restoreError);
    }
    // QFile::rename does not overwrite an existing file, so a target that appeared in the meantime
    // makes this step fail.
    if (!QFile::rename(part, targetInfo.absoluteFilePath())) {
        QFile::remove(part);
        return failure(QStringLiteral("Hiba358: A másolat nem nevezhetö át: %1")
                           .arg(QDir::toNativeSeparators(targetInfo.absoluteFilePath())));
    }
    return {true,
            QStringLiteral("Az adatbázis átmásolva a \"Hová\" könyvtárba. Kérem ellenőrizze le."),
            {}};
}
