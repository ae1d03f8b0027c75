/*
 * Plans and carries out the change from the open year to the next one, for a local database file
 * or for one on a server. planYearChange gathers the register counts and a proposed start number
 * for each buyer, and yearChangeRefusal checks in turn that the change may begin. changeYear runs
 * that check, commits the desk's pending work, then takes the local or the server path; both make
 * a backup, create an empty database, fill and verify it through fillNewYear, and only then switch
 * the program to it. The step callback is called as each stage begins, and any failure is thrown
 * as AppError after the path's own undo has removed what it made.
 */
#include "maintenance/year_change.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <optional>

#include "data/clock.h"
#include "data/database.h"
#include "data/database_creation.h"
#include "data/database_location.h"
#include "data/database_year.h"
#include "data/errors.h"
#include "data/paths.h"
#include "data/safe_file.h"
#include "data/settings_file.h"
#include "data/year_files.h"
#include "maintenance/backup.h"
#include "maintenance/server_backup.h"
#include "ui/app.h"
#include "ui/folders.h"

namespace {

// The registers a new year takes over whole; tickets, voidings, numbering holds and the audit
// staging stay in the closing year.
const char* const carriedTables[] = {"ATVEVO", "OSTERMELO", "TERMEK"};

// Room kept free beyond the copies themselves, for the engine's own pages and temporary files.
constexpr qint64 spareBytes = 64LL * 1024 * 1024;

// The login of this desk's connection: the embedded engine's fixed one, or the desk's own on a
// server; every database of the change is attached with it.
DatabaseLogin loginOf(App& app) {
    return {app.data().loginUser(), app.data().loginPassword()};
}

// Every database the change touches is attached through here, with the same character set the
// desk's own connection uses.
void attachWith(Database& db, const QString& name, const DatabaseLogin& login) {
    db.attach(name, login.user, login.password, QString::fromLatin1(TData::charset));
}

qint64 rowCount(Database& db, const QString& table) {
    // The table name is one of the program's own, never the user's.
    return db.firstValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).asInteger();
}

// One stored column as the catalogue lists it; identity is true when the catalogue gives the
// column an identity type, so its key is generated by the engine.
struct Column {
    QString name;
    bool identity = false;
};

// The stored (not computed) columns of a table, in their order.
QList<Column> storedColumns(Database& db, const QString& table) {
    // Joining each column to its field source lets computed columns be skipped, since they cannot
    // be listed in an INSERT; the table name goes in as a parameter, and the result keeps the
    // catalogue's column order.
    const auto cursor =
        db.open(QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME), rf.RDB$IDENTITY_TYPE "
                               "FROM RDB$RELATION_FIELDS rf "
                               "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                               "WHERE rf.RDB$RELATION_NAME = ? AND f.RDB$COMPUTED_BLR IS NULL "
                               "ORDER BY rf.RDB$FIELD_POSITION"),
                {Value::text(table)});
    QList<Column> columns;
    // TRIM drops the padding the catalogue keeps on names, so the names compare equal to the
    // target's and can be put straight into SQL text.
    while (cursor->next())
        columns.append({cursor->current(0).asText(), !cursor->current(1).isNull()});
    return columns;
}

// True when any user attachment other than this connection and this desk's side database is open;
// system attachments are left out by MON$SYSTEM_FLAG = 0.
bool otherDeskAttached(TData& data) {
    // This desk's own second attachment (the number holds) is not another desk.
    Database& own = data.sideDatabase();
    const qint64 side =
        own.firstValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).asInteger();
    // The side database's transaction is ended as soon as its connection id has been read.
    own.commit();
    // The monitoring tables are a snapshot of the transaction's start: a fresh one sees now.
    if (data.inTransaction()) data.commit();
    const qint64 others =
        data.database()
            .firstValue(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                       "MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> "
                                       "CURRENT_CONNECTION AND MON$ATTACHMENT_ID <> ?"),
                        {Value::integer(side)})
            .asInteger();
    // The monitoring snapshot's transaction is closed here, so the later steps of the change start
    // from a fresh one.
    data.commit();
    return others > 0;
}

// Writability is proved by making a probe file: NewOnly fails when a file of that name is already
// there, which also reads as not writable, and the probe is removed after a successful open.
bool folderWritable(const QString& folder) {
    QFile probe(QDir(folder).filePath(QStringLiteral(".termaro-irhato")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}

QString currentFile(App& app) {
    return QDir(app.workFolder()).filePath(years::currentFileName);
}

// The reason goes on a second line after '\r', the line break the program's messages use; with no
// reason the step's text stands alone.
QString failedStep(const QString& what, const QString& reason) {
    return reason.isEmpty() ? what : what + QLatin1Char('\r') + reason;
}

QString notMade(const YearChangePlan& plan) {
    return QStringLiteral("Hiba462: Az új év adatbázisa nem készült el; a(z) %1. év változatlan.")
        .arg(plan.openYear);
}

QString notSwitched(const YearChangePlan& plan) {
    return QStringLiteral("Hiba463: Az átállás az új évre nem sikerült; a(z) %1. év változatlan.")
        .arg(plan.openYear);
}

// Copies the carried-over registers from `source` into `target` in the target's open
// transaction; the identities of the new year go on from the copied keys.
void copyRegisters(Database& source, Database& target) {
    // All the source's columns for a table are checked against the target before any row of that
    // table is read, so a missing column stops the copy instead of silently losing its data.
    // Columns only the target has are left out of the INSERT and take what the target gives them.
    for (const char* name : carriedTables) {
        const QString table = QString::fromLatin1(name);
        const QList<Column> from = storedColumns(source, table);
        const QList<Column> to = storedColumns(target, table);
        QStringList names;
        for (const Column& c : from) {
            const bool known = std::any_of(to.begin(), to.end(),
                                           [&](const Column& t) { return t.name == c.name; });
            if (!known)
                throw AppError(QStringLiteral("A(z) %1 tábla %2 oszlopa nincs meg az új év "
                                              "adatbázisában; az adatai elvesznének.")
                                   .arg(table, c.name));
            names << c.name;
        }
        // All rows of the table are read into memory and the cursor is closed at the end of the
        // block before the insert begins; identity columns are copied with their values, so the
        // keys stay the same.
        std::vector<std::vector<Value>> rows;
        {
            const auto cursor = source.open(
                QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), table),
                {});
            while (cursor->next()) {
                std::vector<Value> row;
                row.reserve(names.size());
                for (int i = 0; i < names.size(); ++i) row.push_back(cursor->current(i));
                rows.push_back(std::move(row));
            }
        }
        // One '?' per copied column, matching the order of names and of each row's values.
        QStringList marks;
        for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
        // An empty table leaves no INSERT to run.
        if (!rows.empty()) {
            target.executeEach(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                rows);
        }
    }
}

// The identity columns of the new year count on from the largest copied key.
void restartIdentities(Database& target) {
    // Each identity column of the carried tables is restarted with its largest copied key; for
    // example, a largest key of 57 gives RESTART WITH 57.
    for (const char* name : carriedTables) {
        const QString table = QString::fromLatin1(name);
        for (const Column& c : storedColumns(target, table)) {
            if (!c.identity) continue;
            const qint64 largest =
                target.firstValue(QStringLiteral("SELECT MAX(%1) FROM %2").arg(c.name, table))
                    .asInteger();
            // A largest key of zero or less leaves the column's sequence as the empty database
            // created it.
            if (largest <= 0) continue;
            target.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 RESTART WITH %3")
                               .arg(table, c.name)
                               .arg(largest),
                           {});
            // Each ALTER is committed on its own before the next column is looked at.
            target.commit();
        }
    }
}

// Buyers whose proposed number is empty get no SORSZAM row; each row's values follow the column
// list, number first, then buyer code.
void writeStartNumbers(Database& target, const QList<BuyerStart>& starts) {
    std::vector<std::vector<Value>> rows;
    for (const BuyerStart& start : starts) {
        if (start.proposed.isEmpty()) continue;
        rows.push_back({Value::text(start.proposed), Value::text(start.code)});
    }
    if (!rows.empty())
        target.executeEach(QStringLiteral("INSERT INTO SORSZAM (A_FJBSZAM, A_AKOD) VALUES (?, ?)"),
                           rows);
}

// Opens the new year afresh and compares it with the closing year: every register's rows, the
// start numbers, the recorded year.
void checkNewYear(const QString& name, const DatabaseLogin& login, Database& source,
                  const YearChangePlan& plan) {
    // A separate attachment reads only what the filling attachments committed, so the check sees
    // what a later opening of the new year will see.
    Database copy;
    attachWith(copy, name, login);
    for (const char* name : carriedTables) {
        const QString table = QString::fromLatin1(name);
        const qint64 expected = rowCount(source, table);
        const qint64 found = rowCount(copy, table);
        if (found != expected)
            throw AppError(QStringLiteral("A(z) %1 táblában %2 sor helyett %3 van az új évben.")
                               .arg(table)
                               .arg(expected)
                               .arg(found));
    }
    // The expected count skips empty proposals, just as writeStartNumbers does.
    const qint64 starts = std::count_if(plan.starts.begin(), plan.starts.end(),
                                        [](const BuyerStart& s) { return !s.proposed.isEmpty(); });
    if (rowCount(copy, QStringLiteral("SORSZAM")) != starts)
        throw AppError(QStringLiteral("Az új év sorszámai nem egyeznek a megadottakkal."));
    // FJFEJ and FJSOR are not carried, so any row there means the new database was not created
    // empty.
    if (rowCount(copy, QStringLiteral("FJFEJ")) != 0 ||
        rowCount(copy, QStringLiteral("FJSOR")) != 0)
        throw AppError(QStringLiteral("Az új évben felvásárlási jegy van."));
    // The year recorded inside the new database must equal plan.newYear.
    if (databaseYear(copy, 0) != plan.newYear)
        throw AppError(
            QStringLiteral("Az új év adatbázisa nem a(z) %1. évet tartalmazza.").arg(plan.newYear));
    copy.commit();
    copy.detach();
}

// Fills the new year's empty database `target` from the closing year `source` (both attached
// with `login`): the registers, the start numbers, the identities, then the check. Throws.
void fillNewYear(const QString& source, const QString& target, const DatabaseLogin& login,
                 const YearChangePlan& plan, const std::function<void(YearChangeStep)>& step) {
    // The closing year stays attached through the whole fill, as the source of the copy and then
    // of the check.
    step(YearChangeStep::Copy);
    Database closing;
    attachWith(closing, source, login);
    {
        // The copy and the start numbers are committed in one transaction and the attachment is
        // closed before the identities are restarted in a second one, so the restarts see the
        // copied keys as stored.
        Database opening;
        attachWith(opening, target, login);
        copyRegisters(closing, opening);
        writeStartNumbers(opening, plan.starts);
        opening.commit();
        opening.detach();
    }
    // The identities restart from the keys now stored.
    {
        Database opening;
        attachWith(opening, target, login);
        restartIdentities(opening);
        opening.detach();
    }

    step(YearChangeStep::Check);
    // The closing year's transaction is committed and detached only after the check has passed; a
    // failed check throws out of here.
    checkNewYear(target, login, closing, plan);
    closing.commit();
    closing.detach();
}

QString settingsPath(App& app) {
    return settings::programSettingsPath(app.run(), app.workFolder());
}

// The closing year's backup file: yyyy_MM_dd_HH_mm_<year>_ev_zarasa with `extension`.
QString closingBackupFile(const YearChangePlan& plan, const QString& extension) {
    return QDir(yearChangeBackupFolder())
        .filePath(QStringLiteral("%1_%2_ev_zarasa.%3")
                      .arg(clockNow().toString(QStringLiteral("yyyy_MM_dd_HH_mm")))
                      .arg(plan.openYear)
                      .arg(extension));
}

QString notNewest(int openYear, int newerYear, const QString& where) {
    return QStringLiteral(
               "a megnyitott év (%1) nem a legújabb, a(z) %2. év adatbázisa már megvan: "
               "%3")
        .arg(openYear)
        .arg(newerYear)
        .arg(where);
}

// The refusal when the server has a database under `name` already. Only a database that opens
// is known to be there: one that does not is left to the creation, which never replaces a file.
QString takenOnServer(const QString& name, int year, const DatabaseLogin& login) {
    // Any exception from the attempt to open counts as "not there" and returns an empty refusal; a
    // database that opens is closed again at once.
    try {
        Database db;
        attachWith(db, name, login);
        db.detach();
    } catch (const std::exception&) {
        return {};
    }
    return QStringLiteral(
               "a(z) %1. év adatbázisa már megvan a szerveren: %2. Ha egy megszakadt évváltás "
               "maradéka, a szerver gépén törölje.")
        .arg(year)
        .arg(name);
}

// The server's own refusals: no place beside an alias, a newer or a second closing year named
// in the settings, the new year's name taken on the server.
QString serverPlaceRefusal(App& app, const YearChangePlan& plan) {
    // serverYearName gives an empty name when the closing year's name has no server part or no
    // folder path, so no name for the new year can be built beside it.
    if (plan.newYearName.isEmpty())
        return QStringLiteral(
                   "a(z) %1 a szerver egyik álneve (alias), útvonal nélkül: az új év adatbázisa "
                   "nem tehető mellé. Írja a beállítófájlba (%2) a Hely sorba az adatbázis teljes "
                   "nevét, például szerver/3050:/srv/termaro/termaro.fdb, és indítsa újra a "
                   "programot.")
            .arg(plan.closingYearName, QDir::toNativeSeparators(settingsPath(app)));
    // Entries of the settings file are checked in the order they come; the first match refuses:
    // another database already recorded for the open year, or any recorded later year.
    for (const auto& [year, name] : settings::earlierYearDatabases(settingsPath(app))) {
        if (year == plan.openYear && name != plan.closingYearName)
            return QStringLiteral(
                       "a lezárandó %1. évnek már van adatbázisa a beállítófájlban: "
                       "Hely%1=%2")
                .arg(year)
                .arg(name);
        if (year > plan.openYear) return notNewest(plan.openYear, year, name);
    }
    // With nothing in the settings against it, the new year's server name is checked last.
    return takenOnServer(plan.newYearName, plan.newYear, loginOf(app));
}

QString localPlaceRefusal(App& app, const YearChangePlan& plan) {
    // A year file in the working folder named for the open year or for any later one refuses the
    // change; the first such file found is the one reported.
    for (const years::YearFile& file : years::yearFiles(app.workFolder())) {
        if (file.nameYear == plan.openYear)
            return QStringLiteral("a lezárandó %1. évnek már van adatbázisa: %2")
                .arg(plan.openYear)
                .arg(QDir::toNativeSeparators(file.path));
        if (file.nameYear > plan.openYear)
            return notNewest(plan.openYear, file.nameYear, QDir::toNativeSeparators(file.path));
    }
    return {};
}

QString backupFolderRefusal(const QString& backupFolder) {
    // The backup folder is created if needed and must then accept a probe file.
    if (!makePrivateFolder(backupFolder) || !folderWritable(backupFolder))
        return QStringLiteral("a mentési mappába nem lehet írni: %1")
            .arg(QDir::toNativeSeparators(backupFolder));
    return {};
}

// Room for the closing year's copy and the new year beside it in the working folder.
QString localRoomRefusal(App& app) {
    // For example, a 100 MiB current file on the same device as the backups needs 264 MiB free
    // there and reports 265 MB; on separate devices each needs 164 MiB and the message asks for
    // 329 MB in all.
    const QString backupFolder = yearChangeBackupFolder();
    if (!folderWritable(app.workFolder()))
        return QStringLiteral("a munkakönyvtárba nem lehet írni: %1")
            .arg(QDir::toNativeSeparators(app.workFolder()));
    if (const QString refusal = backupFolderRefusal(backupFolder); !refusal.isEmpty())
        return refusal;
    // The backup is a whole copy; the new year holds the registers only, at most as much.
    const qint64 size = QFileInfo(currentFile(app)).size();
    const QStorageInfo work(app.workFolder());
    const QStorageInfo backup(backupFolder);
    // Both copies count against one disk only when the working and backup folders share a device.
    const bool shared = work.device() == backup.device();
    const qint64 needWork = (shared ? 2 * size : size) + spareBytes;
    const qint64 needBackup = size + spareBytes;
    if (work.bytesAvailable() < needWork || (!shared && backup.bytesAvailable() < needBackup))
        return QStringLiteral("kevés a szabad hely a lemezen (legalább %1 MB kell).")
            .arg((needWork + (shared ? 0 : needBackup)) / (1024 * 1024) + 1);
    return {};
}

// Room here for the server's backup stream, and the settings file that will name the new year.
QString serverRoomRefusal(App& app) {
    const QString backupFolder = yearChangeBackupFolder();
    if (const QString refusal = backupFolderRefusal(backupFolder); !refusal.isEmpty())
        return refusal;
    // The settings file's folder must take a new file, because the server path rewrites the
    // settings file to name the new year.
    const QString settingsFolder = QFileInfo(settingsPath(app)).absolutePath();
    if (!folderWritable(settingsFolder))
        return QStringLiteral(
                   "a beállítófájl (%1) mappájába nem lehet írni, így az új év neve "
                   "nem jegyezhető fel.")
            .arg(QDir::toNativeSeparators(settingsPath(app)));
    // The backup holds no more than the database's pages.
    TData& data = app.data();
    // The database's size is read from the monitoring table as its page count times its page size.
    const qint64 size =
        data.database()
            .firstValue(QStringLiteral("SELECT MON$PAGES * MON$PAGE_SIZE FROM MON$DATABASE"))
            .asInteger();
    // The read is committed so the monitoring snapshot does not stay open.
    data.commit();
    const qint64 need = size + spareBytes;
    if (QStorageInfo(backupFolder).bytesAvailable() < need)
        return QStringLiteral("kevés a szabad hely a mentés lemezén (legalább %1 MB kell).")
            .arg(need / (1024 * 1024) + 1);
    return {};
}

}  // namespace

// Builds the new year's server name beside the closing year's: everything before the file part is
// kept and the file's year, if it has one, is replaced. For example, a database part
// /srv/termaro/termaro.fdb gives .../termaro_2028.fdb for 2028, and termaro_2027.fdb gives
// termaro_2028.fdb. An empty name means no name could be made.
QString serverYearName(const QString& name, int year) {
    const ServerName parts = splitServerName(name);
    const qsizetype separator = std::max(parts.database.lastIndexOf(QLatin1Char('/')),
                                         parts.database.lastIndexOf(QLatin1Char('\\')));
    if (parts.server.isEmpty() || separator < 0) return {};
    const QString file = parts.database.mid(separator + 1);
    // The year a name carries already gives way: termaro_2027.fdb is followed by termaro_2028.fdb.
    static const QRegularExpression yearAndExtension(
        QStringLiteral("^(.*?)(_\\d{4})?(\\.[^.]*)?$"));
    const QRegularExpressionMatch match = yearAndExtension.match(file);
    const QString base = match.captured(1);
    // A file part with no base, such as one made only of an extension, gives no name.
    if (base.isEmpty()) return {};
    return name.left(name.size() - file.size()) + base + QLatin1Char('_') + QString::number(year) +
           match.captured(3);
}

// For open year 2027: "20270153" gives "20280000", "27000153" or an empty number gives "28000000",
// and any other form, such as "1234", is kept unchanged.
QString proposedStartNumber(const QString& lastNumber, int openYear) {
    const QString next = QString::number(openYear + 1);
    const QString number = lastNumber.trimmed();
    if (number.size() == 8 && number.startsWith(QString::number(openYear)))
        return next + QStringLiteral("0000");
    const QString shortYear = QStringLiteral("%1").arg(openYear % 100, 2, 10, QLatin1Char('0'));
    // For open year 2099 the next year's two digits are "00", so "21000000" is proposed in the
    // four-digit form instead.
    if (number.isEmpty() || (number.size() == 8 && number.startsWith(shortYear))) {
        // yy000000 cannot start with 0 (2100-2109): the four-digit form then.
        return next.right(2).startsWith('0') ? next + QStringLiteral("0000")
                                             : next.right(2) + QStringLiteral("000000");
    }
    return number;
}

// Only reads the open database: the register counts, and for each buyer in code order the first
// SORSZAM number in descending order, trimmed, with the start number proposed from it.
YearChangePlan planYearChange(App& app) {
    YearChangePlan plan;
    plan.openYear = app.run().openYear;
    plan.newYear = plan.openYear + 1;
    Database& db = app.data().database();
    plan.buyers = rowCount(db, QStringLiteral("ATVEVO"));
    plan.producers = rowCount(db, QStringLiteral("OSTERMELO"));
    plan.products = rowCount(db, QStringLiteral("TERMEK"));
    const auto cursor = db.open(
        QStringLiteral("SELECT v.V_AKOD, v.V_NEVE, (SELECT FIRST 1 s.A_FJBSZAM FROM SORSZAM s "
                       "WHERE s.A_AKOD = v.V_AKOD ORDER BY s.A_FJBSZAM DESC) "
                       "FROM ATVEVO v ORDER BY v.V_AKOD"),
        {});
    while (cursor->next()) {
        BuyerStart start;
        start.code = cursor->current(0).asText();
        start.name = cursor->current(1).asText();
        start.current = cursor->current(2).asText().trimmed();
        start.proposed = proposedStartNumber(start.current, plan.openYear);
        plan.starts.append(start);
    }
    // On a server the closing year keeps its current path and the new year gets a name beside it;
    // locally both are file names from years.
    if (app.data().onServer()) {
        plan.closingYearName = app.data().databasePath();
        plan.newYearName = serverYearName(plan.closingYearName, plan.newYear);
    } else {
        plan.closingYearName = years::earlierFileName(plan.openYear);
        plan.newYearName = years::currentFileName;
    }
    return plan;
}

QString yearChangeBackupFolder() {
    return windowsDefaultPath(QStringLiteral("c:\\termaro\\ment\\"));
}

// The checks run in this order and the first refusal found is returned, or an empty string when
// the change may start. The other-desk check commits this desk's transactions along the way.
QString yearChangeRefusal(App& app, const YearChangePlan& plan) {
    const QString refused = QStringLiteral("Az új év nem nyitható meg: ");
    const bool server = app.data().onServer();
    // Locally, the open database must be the working folder's current file; any other file counts
    // as an earlier year being open.
    if (app.run().earlierYearOpen ||
        (!server && QFileInfo(app.data().databasePath()).absoluteFilePath() != currentFile(app)))
        return refused + QStringLiteral(
                             "most egy korábbi év (%1) van megnyitva. Nyissa meg a folyó évet "
                             "(Év választása), és abból nyissa az újat.")
                             .arg(plan.openYear);
    // An open year that could not be read (zero or less), or a new year past four digits, is
    // refused.
    if (plan.openYear <= 0 || plan.newYear > 9999)
        return refused + QStringLiteral("a megnyitott adatbázis éve nem állapítható meg.");
    if (const QString place = server ? serverPlaceRefusal(app, plan) : localPlaceRefusal(app, plan);
        !place.isEmpty())
        return refused + place;
    if (otherDeskAttached(app.data()))
        return refused + QStringLiteral(
                             "egy másik gép (vagy programablak) is használja az "
                             "adatbázist. Lépjen ki ott, és próbálja újra.");
    if (const QString room = server ? serverRoomRefusal(app) : localRoomRefusal(app);
        !room.isEmpty())
        return refused + room;
    return {};
}

QString yearChangeStepText(YearChangeStep step) {
    switch (step) {
        case YearChangeStep::Backup:
            return QStringLiteral("A lezárandó év mentése…");
        case YearChangeStep::Create:
            return QStringLiteral("Az új év adatbázisának létrehozása…");
        case YearChangeStep::Copy:
            return QStringLiteral("Átvevők, őstermelők és termékek átvétele…");
        case YearChangeStep::Check:
            return QStringLiteral("Az új év ellenőrzése…");
        case YearChangeStep::Switch:
            return QStringLiteral("Átállás az új évre…");
        case YearChangeStep::Open:
            return QStringLiteral("Az új év megnyitása…");
    }
    // Reached only for a value outside the enum's cases; the text is then empty.
    return {};
}

// Locally the text only names the new year and the file that keeps the closing one. On a server it
// also lists the settings lines written here and the lines other desks must change by hand.
QString yearChangeDoneText(App& app, const YearChangePlan& plan) {
    if (!app.data().onServer())
        return QStringLiteral(
                   "A(z) %1. év megnyitva, a program ebben dolgozik. A(z) %2. év "
                   "adatai a(z) %3 fájlban maradtak; az Év választása menüpontban "
                   "nyithatók meg.")
            .arg(plan.newYear)
            .arg(plan.openYear)
            .arg(plan.closingYearName);
    QString text =
        QStringLiteral(
            "A(z) %1. év megnyitva a szerveren (%2), a program ebben dolgozik. A(z) %3. év "
            "adatai a(z) %4 adatbázisban maradtak; az Év választása menüpontban nyithatók "
            "meg.\rEnnek a gépnek a beállítófájljába (%5) beírva: Hely=%2 és Hely%3=%4.\rA többi "
            "gépen a beállítófájl (termaro.ini) [Adatbazis] szakaszában a Hely sort erre kell "
            "átírni:\rHely=%2\ra korábbi év eléréséhez pedig ezt a sort kell hozzáírni:\r"
            "Hely%3=%4")
            .arg(QString::number(plan.newYear), plan.newYearName, QString::number(plan.openYear),
                 plan.closingYearName, QDir::toNativeSeparators(settingsPath(app)));
    // A non-empty TERMARO_DATABASE adds a warning that the variable overrides the settings file at
    // start-up.
    const QString environment = qEnvironmentVariable("TERMARO_DATABASE").trimmed();
    if (!environment.isEmpty())
        text += QStringLiteral(
                    "\rFigyelem: a TERMARO_DATABASE környezeti változó (%1) felülírja a "
                    "beállítófájlt, így a program indításkor azt az adatbázist nyitja meg. "
                    "Írja át az új évre, vagy törölje.")
                    .arg(environment);
    return text;
}

namespace {

// The local path, in order: a journal entry, a file backup, the new year built under a building
// name, then renamed to the ready name, then the switch that puts it at the current file's name.
void changeLocalYear(App& app, const YearChangePlan& plan,
                     const std::function<void(YearChangeStep)>& step) {
    const QString folder = app.workFolder();
    const QString current = currentFile(app);
    const QString building = years::buildingFile(folder, plan.newYear);
    const QString ready = years::readyFile(folder, plan.newYear);
    const QString backup = closingBackupFile(plan, QStringLiteral("FDB"));

    // The journal, written before anything else, records the new year and the backup's .part name;
    // if it cannot be written, it is removed again and nothing more is started.
    if (const QString reason =
            years::writeJournal(folder, plan.newYear, backup + QStringLiteral(".part"));
        !reason.isEmpty()) {
        years::removeJournal(folder);
        throw AppError(failedStep(
            QStringLiteral("Hiba461: Az évváltás nem kezdhető meg (a munkakönyvtárba nem lehet "
                           "írni)."),
            reason));
    }
    // The undo removes the half-made new year under either name and the journal; it leaves the
    // backup file and the current file alone.
    const auto undo = [&] {
        QFile::remove(building);
        QFile::remove(ready);
        years::removeJournal(folder);
    };

    step(YearChangeStep::Backup);
    const BackupOutcome saved = backupDatabase(current, backup);
    if (!saved.ok) {
        undo();
        throw AppError(failedStep(saved.message, saved.detail));
    }

    try {
        step(YearChangeStep::Create);
        createEmptyDatabase(building, sharedFilePath(folder, QStringLiteral("create.sql")),
                            plan.newYear);
        fillNewYear(current, building, loginOf(app), plan, step);
        // The file and the folder are synced around the rename, so the ready name appears only for
        // a finished, flushed file. A failure here is thrown inside the try and reported as the
        // new year not being made.
        if (!years::syncPath(building) || !QFile::rename(building, ready) ||
            !years::syncPath(folder))
            throw AppError(QStringLiteral("Az új év adatbázisa nem nevezhető át: %1")
                               .arg(QDir::toNativeSeparators(ready)));
    } catch (const std::exception& e) {
        undo();
        throw AppError(failedStep(notMade(plan), errorText(e)));
    }

    step(YearChangeStep::Switch);
    // The closing year is let go as the program's end does before its file changes name.
    app.shutdown();
    // When the switch fails, the ready file and the journal go and the program opens the current
    // file again, which still holds the closing year.
    if (const QString reason = years::switchToNewYear(folder, plan.newYear); !reason.isEmpty()) {
        QFile::remove(ready);
        years::removeJournal(folder);
        app.switchDatabase(current);
        throw AppError(failedStep(notSwitched(plan), reason));
    }
    years::removeJournal(folder);

    step(YearChangeStep::Open);
    // The same path as before now holds the new year.
    app.switchDatabase(current);
}

// The settings file's bytes as they were before the change wrote it; nothing when it did not
// exist.
std::optional<QByteArray> settingsBefore(const QString& path) {
    // An existing but unreadable settings file throws here, before the change has touched anything
    // on the server.
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("A beállítófájl nem olvasható: %1 (%2)")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

// Puts the settings file back as it was; "" when done, else the reason.
QString restoreSettings(const QString& path, const std::optional<QByteArray>& before) {
    // A file that existed gets its old bytes back; one that did not exist is removed if the change
    // created it.
    if (before) return writeFileSafely(path, *before);
    if (QFile::exists(path) && !QFile::remove(path))
        return QStringLiteral("A beállítófájl nem törölhető: %1")
            .arg(QDir::toNativeSeparators(path));
    return {};
}

// What is left of a failed change on the server goes: the new year's database, then this desk's
// settings as they were. The reasons of what could not be undone, "" when all was.
QString undoOnServer(const YearChangePlan& plan, const DatabaseLogin& login, const QString& path,
                     const std::optional<QByteArray>& before, bool settingsWritten) {
    // Each step of the undo is tried even when the one before it failed; the reasons are joined
    // with '\r', so an empty result means all was undone.
    QStringList problems;
    if (const QString reason = dropDatabase(plan.newYearName, login); !reason.isEmpty())
        problems << QStringLiteral(
                        "Az új év félkész adatbázisa nem törölhető; a szerver gépén törölje: "
                        "%1\r%2")
                        .arg(plan.newYearName, reason);
    // The settings file is restored only if this run wrote it.
    if (settingsWritten) {
        if (const QString reason = restoreSettings(path, before); !reason.isEmpty())
            problems << QStringLiteral("A beállítófájl nem állítható vissza: %1").arg(reason);
    }
    return problems.join(QLatin1Char('\r'));
}

void changeServerYear(App& app, const YearChangePlan& plan,
                      const std::function<void(YearChangeStep)>& step) {
    // The server path, in order: a snapshot of the settings file, a backup streamed from the
    // server, creation and filling of the new database, the settings lines, then the switch.
    const DatabaseLogin login = loginOf(app);
    const QString settingsFile = settingsPath(app);
    const std::optional<QByteArray> before = settingsBefore(settingsFile);

    step(YearChangeStep::Backup);
    const BackupOutcome saved = backupFromServer(plan.closingYearName, login.user, login.password,
                                                 closingBackupFile(plan, QStringLiteral("FBK")));
    // A failed backup is thrown straight away, since nothing of the new year exists yet.
    if (!saved.ok) throw AppError(failedStep(saved.message, saved.detail));

    step(YearChangeStep::Create);
    try {
        // Whatever fails in here leaves nothing of the new year behind.
        createEmptyDatabase(plan.newYearName,
                            sharedFilePath(app.workFolder(), QStringLiteral("create.sql")),
                            plan.newYear, login);
    } catch (const std::exception& e) {
        // No undo runs here, so the server's new database is dropped only after its creation has
        // succeeded.
        throw AppError(failedStep(notMade(plan), errorText(e)));
    }
    // Read by the undo when it is called, so it reports whether the settings had been written by
    // the time of the failure.
    bool settingsWritten = false;
    // Undoes what is left, then builds the error with the failure's reason and, on further lines,
    // whatever could not be undone; the caller throws it.
    const auto undo = [&](const QString& message, const QString& reason) {
        QString detail = reason;
        if (const QString left = undoOnServer(plan, login, settingsFile, before, settingsWritten);
            !left.isEmpty())
            detail += QLatin1Char('\r') + left;
        return AppError(failedStep(message, detail));
    };
    try {
        fillNewYear(plan.closingYearName, plan.newYearName, login, plan, step);
        step(YearChangeStep::Switch);
        // A failed write leaves the file as it was.
        const QString reason = settings::writeValues(
            settingsFile, databaseSettingsSection,
            {{QStringLiteral("Hely"), plan.newYearName},
             {QStringLiteral("Hely%1").arg(plan.openYear), plan.closingYearName}});
        if (!reason.isEmpty()) throw AppError(reason);
        settingsWritten = true;
    } catch (const std::exception& e) {
        // A failed fill or settings write drops the new database and, if it was written, puts the
        // settings file back.
        throw undo(notMade(plan), errorText(e));
    }

    step(YearChangeStep::Open);
    try {
        // A failed switch is undone in full: the new database is dropped and the settings, written
        // by then, are restored.
        app.switchDatabase(plan.newYearName);
    } catch (const std::exception& e) {
        // switchDatabase has opened the closing year again.
        throw undo(notSwitched(plan), errorText(e));
    }
}

}  // namespace

// The whole change: the refusal check first, so nothing is written when the change may not begin;
// the progress callback may be empty.
void changeYear(App& app, const YearChangePlan& plan,
                const std::function<void(YearChangeStep)>& progress) {
    const auto step = [&](YearChangeStep s) {
        if (progress) progress(s);
    };
    if (const QString refusal = yearChangeRefusal(app, plan); !refusal.isEmpty())
        throw AppError(refusal);
    // Work in progress of this desk belongs to the closing year.
    if (app.data().inTransaction()) app.data().commit();
    if (app.data().onServer())
        changeServerYear(app, plan, step);
    else
        changeLocalYear(app, plan, step);
}
