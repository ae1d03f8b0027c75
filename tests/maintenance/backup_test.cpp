// The backup copy: consistent while the program holds uncommitted work, refusals that leave
// nothing behind, and the screen's paths.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/clock.h"
#include "maintenance/backup.h"
#include "maintenance/backup_screen.h"
#include "support/app_fixture.h"

namespace {

// Runs one SELECT with isql-fb on a database file and returns its output.
QString isql(const QString& database, const QString& sql) {
    // Standard output and error are joined so that a failed query shows in the assertion message;
    // the wait ends after at most a minute.
    QProcess p;
    p.start("isql-fb", {"-q", "-user", "SYSDBA", "-password", "quorvenda", database});
    p.waitForStarted();
    // The statement is piped in with its terminator and a quit, so isql ends on its own.
    p.write((sql + ";\nquit;\n").toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Hidden files are listed too, so any side file left beside the copy breaks the expected list.
QStringList files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Inserts through query ZQ91 with a bound code and leaves the transaction open; callers commit
// when the row must stay.
void insertProduct(TData& data, const QString& code) {
    Query& q = data.query("ZQ91");
    q.setSql("INSERT INTO termek (t_kod, t_megnevezes) VALUES (:p1, 'Mentés próba')");
    q.bindText("p1", code);
    q.execSql();
}

}  // namespace

// B1 is committed before the copy, B2 is pending during it and B3 is written after it, so a
// consistent copy holds exactly one of the three.
TEST(Backup, ConsistentCopyWhileTheProgramHoldsUncommittedWork) {
    AppFixture f(true);
    QTemporaryDir target;
    insertProduct(f.data(), "B1");
    f.data().commit();
    insertProduct(f.data(), "B2");  // not committed while the copy is taken

    const QString copy = target.filePath("2024_03_15_14_05.FDB");
    const BackupOutcome outcome = backupDatabase(f.app().workPath("termaro.fdb"), copy);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString() << outcome.detail.toStdString();
    EXPECT_EQ(outcome.message,
              "Az adatbázis átmásolva a \"Hová\" könyvtárba. Kérem ellenőrizze le.");
    EXPECT_EQ(files(target.path()), QStringList{"2024_03_15_14_05.FDB"});

    // The program goes on writing after the copy.
    insertProduct(f.data(), "B3");
    f.data().commit();

    const QString copied =
        isql(copy, "SELECT 'N=' || COUNT(*) FROM termek WHERE t_kod IN ('B1','B2','B3')");
    EXPECT_TRUE(copied.contains("N=1")) << copied.toStdString();
    // A MON$BACKUP_STATE of 0 is Firebird's normal state; both the copy and the working database
    // must be in it.
    const QString state = isql(copy, "SELECT 'S=' || MON$BACKUP_STATE FROM MON$DATABASE");
    EXPECT_TRUE(state.contains("S=0")) << state.toStdString();
    // The working database holds all three, B2 having been committed together with B3.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM termek WHERE t_kod IN ('B1','B2','B3')"), "3");
    EXPECT_EQ(f.scalar("SELECT MON$BACKUP_STATE FROM MON$DATABASE"), "0");
}

TEST(Backup, RefusalsNameTheCauseAndLeaveNothing) {
    AppFixture f;
    QTemporaryDir target;
    const QString source = f.app().workPath("termaro.fdb");
    const QString copy = target.filePath("2024_03_15_14_05.FDB");

    BackupOutcome missingSource = backupDatabase(f.app().workPath("nincs.fdb"), copy);
    EXPECT_EQ(missingSource.message, "Hiba! A \"Honnan\" -ban megadott fálj nem létezik.");
    // A missing target folder is refused with a numbered message.
    BackupOutcome missingFolder = backupDatabase(source, target.filePath("nincs/x.FDB"));
    EXPECT_TRUE(missingFolder.message.startsWith("Hiba351: "))
        << missingFolder.message.toStdString();
    // Neither refusal may leave a file in the target folder.
    EXPECT_TRUE(files(target.path()).isEmpty());

    ASSERT_TRUE(backupDatabase(source, copy).ok);
    // Keeps the first copy's bytes to show that the refused second copy does not overwrite them.
    const QByteArray first = [&] {
        QFile f(copy);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A second copy to the same timestamped name, as within the same minute, is refused.
    BackupOutcome sameMinute = backupDatabase(source, copy);
    EXPECT_FALSE(sameMinute.ok);
    EXPECT_TRUE(sameMinute.message.startsWith("Hiba352: ")) << sameMinute.message.toStdString();
    EXPECT_EQ(files(target.path()), QStringList{"2024_03_15_14_05.FDB"});
    QFile again(copy);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), first);
}

TEST(Backup, TheScreenProposesTheOpenDatabaseAndATimeStampedTarget) {
    AppFixture f;
    QTemporaryDir drive, chosen;
    // The screen proposes its default folder under the path in TERMARO_C_DRIVE.
    qputenv("TERMARO_C_DRIVE", drive.path().toLocal8Bit());
    // 14:05:59 names the copy by the minute: 2024_03_15_14_05.
    setClockForTests(QDateTime(QDate(2024, 3, 15), QTime(14, 5, 59)));
    TForm35 screen(f.app());
    screen.show();
    auto* source = screen.findChild<QLineEdit*>("Edit1");
    auto* target = screen.findChild<QLineEdit*>("Edit2");
    EXPECT_EQ(source->text(), f.app().workPath("termaro.fdb"));
    EXPECT_EQ(target->text(), drive.path() + "/termaro/ment/2024_03_15_14_05.FDB");

    // "Hová": the picked folder with a name made now; then the copy goes there.
    setClockForTests(QDateTime(QDate(2024, 3, 15), QTime(15, 0)));
    // The queued file answer is the picked path; only its folder is kept, and the name is made
    // from the clock at 15:00.
    f.ui.files.push_back(chosen.filePath("barmi.fdb"));
    screen.findChild<QPushButton*>("Button3")->click();
    EXPECT_EQ(target->text(), chosen.filePath("2024_03_15_15_00.FDB"));
    screen.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(f.ui.messages.last(),
              "Az adatbázis átmásolva a \"Hová\" könyvtárba. Kérem ellenőrizze le.");
    EXPECT_EQ(files(chosen.path()), QStringList{"2024_03_15_15_00.FDB"});
    setClockForTests(QDateTime());
    qunsetenv("TERMARO_C_DRIVE");
}

// The default folder is made when the user agrees, and the copy holds the work the program had
// not committed yet (a print mark, a deletion), as closing the program would commit it.
TEST(Backup, TheScreenMakesItsFolderAndCopiesPendingWork) {
    AppFixture f(true);
    QTemporaryDir drive;
    qputenv("TERMARO_C_DRIVE", drive.path().toLocal8Bit());
    setClockForTests(QDateTime(QDate(2026, 12, 31), QTime(16, 0)));
    TForm35 screen(f.app());
    screen.show();
    // B2 stays uncommitted until the copy is taken.
    insertProduct(f.data(), "B2");  // waits for the next commit
    const QString folder = drive.path() + "/termaro/ment";

    // Declining to create the missing folder leaves it absent and copies nothing.
    f.ui.answers = {false};
    screen.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(f.ui.messages, QStringList{"Nincs ilyen könyvtár: " + folder + "\nLétrehozzam?"});
    EXPECT_FALSE(QDir(folder).exists());

    // Agreeing creates the folder and then copies into it.
    f.ui.answers = {true};
    screen.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(f.ui.messages.last(),
              "Az adatbázis átmásolva a \"Hová\" könyvtárba. Kérem ellenőrizze le.");
    EXPECT_EQ(files(folder), QStringList{"2026_12_31_16_00.FDB"});
    // The copy holds B2 even though it was not committed when the button was clicked.
    const QString copied = isql(folder + "/2026_12_31_16_00.FDB",
                                "SELECT 'N=' || COUNT(*) FROM termek WHERE t_kod = 'B2'");
    EXPECT_TRUE(copied.contains("N=1")) << copied.toStdString();
    setClockForTests(QDateTime());
    qunsetenv("TERMARO_C_DRIVE");
}
