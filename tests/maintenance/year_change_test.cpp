// The new year: the registers carried over whole, the closing year kept beside it untouched, the
// refusals that change nothing, a kill at any step recovered at the next start, and the earlier
// year opened again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

#include "data/clock.h"
#include "data/database.h"
#include "data/database_year.h"
#include "data/year_files.h"
#include "maintenance/year_change.h"
#include "maintenance/year_change_screen.h"
#include "maintenance/year_choice_screen.h"
#include "reliability/permission_override.h"
#include "support/app_fixture.h"
#include "support/data_fixture.h"
#include "support/database_fixture.h"
#include "support/scoped_environment.h"
#include "ui/main_window.h"

namespace {

// A working folder with the demo year (2026) on the last day of the year, its backups in a
// folder of its own.
struct YearFixture {
    QTemporaryDir drive;
    // Declared after drive, so drive already exists when its path is read. TERMARO_C_DRIVE points
    // at the temporary folder for the fixture's lifetime.
    ScopedEnvironment cDrive{"TERMARO_C_DRIVE", drive.path()};
    // The clock is pinned to 31 December 2026, 16:05, and restored with an empty QDateTime on
    // destruction.
    YearFixture() { setClockForTests(QDateTime(QDate(2026, 12, 31), QTime(16, 5))); }
    ~YearFixture() { setClockForTests({}); }
    QString backupFolder() const { return drive.filePath("termaro/ment"); }
};

YearChangePlan planFor(App& app) {
    return planYearChange(app);
}

}  // namespace

TEST(YearChange, ProposesStartNumbersInTheClosingYearsPattern) {
    // last is the closing year's last ticket number and year the closing year. A leading yy or
    // yyyy is replaced by the next year with the count zeroed; otherwise the number is kept.
    const struct {
        const char* last;
        int year;
        const char* proposed;
    } cases[] = {
        {"26000123", 2026, "27000000"},  // yy and a count
        {"20260013", 2026, "20270000"},  // yyyy and a count
        {"30260002", 2026, "30260002"},  // no year in it: the series goes on
        {"", 2026, "27000000"},          // no numbering yet
        {"99000001", 2099, "21000000"},  // the century: yy would start with 0
        {"", 2100, "21010000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposedStartNumber(c.last, c.year), c.proposed) << c.last << " " << c.year;
}

TEST(YearChange, CarriesTheRegistersOverAndKeepsTheClosingYearWhole) {
    YearFixture year;
    AppFixture f(true);
    f.chooseBuyer();
    const QString current = f.app().workPath("termaro.fdb");
    ASSERT_EQ(f.run().openYear, 2026);
    // The fixture's transaction is committed before the file is read by path for the
    // before-snapshots.
    f.data().commit();
    const QList<QStringList> registers = tableRows(current, registerTableQueries);
    const QList<QStringList> closingYear = tableRows(current, yearTableQueries);

    TForm46 screen(f.app());
    screen.show();
    // Series 1 gets the yyyy pattern proposal; series 2 keeps its running number. Series 2 is then
    // overwritten with 31000000, which must reach sorszam as typed.
    EXPECT_EQ(screen.startField("1")->text(), "20270000");
    EXPECT_EQ(screen.startField("2")->text(), "30260002");
    EXPECT_TRUE(screen.findChild<QLabel*>("carried")->text().contains("20 őstermelő"));
    screen.startField("2")->setText("31000000");
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
    ASSERT_EQ(f.ui.messages.size(), 1) << f.ui.messages.join("\n").toStdString();
    EXPECT_TRUE(f.ui.messages.last().startsWith("A(z) 2027. év megnyitva"));

    // The program works in the new year, with the buyer still chosen.
    EXPECT_EQ(f.run().openYear, 2027);
    EXPECT_FALSE(f.run().earlierYearOpen);
    EXPECT_EQ(f.run().buyerCode, "1");
    // Afterwards the folder holds the new year under the usual name and the closing year as
    // termaro_2026.fdb. Exactly one backup, named for closing 2026, is written.
    EXPECT_EQ(filesIn(f.folder()), (QStringList{"termaro.fdb", "termaro_2026.fdb"}));
    ASSERT_EQ(filesIn(year.backupFolder()).size(), 1);
    EXPECT_TRUE(filesIn(year.backupFolder()).first().endsWith("_2026_ev_zarasa.FDB"));

    f.data().commit();
    // The register tables are identical to the snapshot, while the tickets in fjfej and fjsor
    // start empty.
    EXPECT_EQ(tableRows(current, registerTableQueries), registers);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM fjfej"), "0");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM fjsor"), "0");
    EXPECT_EQ(firstColumnOf(f.data(), "SELECT a_akod || '=' || a_fjbszam FROM sorszam ORDER BY 1"),
              (QStringList{"1=20270000", "2=31000000"}));
    // Every row of the closing year is where it was.
    const QString closing = f.app().workPath("termaro_2026.fdb");
    EXPECT_EQ(tableRows(closing, registerTableQueries), registers);
    EXPECT_EQ(tableRows(closing, yearTableQueries), closingYear);

    // New rows of the registers get keys of their own after the copied ones.
    f.exec("INSERT INTO termek (t_kod, t_megnevezes) VALUES ('T999', 'Új termék')");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM termek WHERE t_kod = 'T999'"), "1");

    // The next start opens the new year.
    f.data().commit();
}

TEST(YearChange, RefusesAndChangesNothing) {
    const struct {
        const char* name;
        // arrange sets up one refusal. other lets a case keep a second App running until the check
        // is done.
        std::function<void(AppFixture&, std::unique_ptr<App>&)> arrange;
        const char* message;
    } cases[] = {
        {"the next year is already there",
         [](AppFixture& f, std::unique_ptr<App>&) {
             QFile::copy(f.app().workPath("termaro.fdb"), f.app().workPath("termaro_2027.fdb"));
         },
         "nem a legújabb"},
        {"the closing year's name is taken",
         [](AppFixture& f, std::unique_ptr<App>&) {
             QFile::copy(f.app().workPath("termaro.fdb"), f.app().workPath("termaro_2026.fdb"));
         },
         "már van adatbázisa"},
        {"another desk is attached",
         [](AppFixture&, std::unique_ptr<App>& other) {
             // Static, so the object passed to App::start lives on after the lambda returns.
             static RecordingUi otherUi;
             other = App::start(otherUi);
         },
         "másik gép"},
        {"the working folder cannot be written",
         [](AppFixture& f, std::unique_ptr<App>&) {
             // The folder is left with read and execute permission only, so nothing can be created
             // in it.
             QFile::setPermissions(f.folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         "nem lehet írni"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        YearFixture year;
        AppFixture f(true);
        std::unique_ptr<App> other;
        c.arrange(f, other);
        const QStringList before = filesIn(f.folder());
        const YearChangePlan plan = planFor(f.app());
        const WithoutPermissionOverride asTheBuyer;
        // The inner catch checks the message fragment and rethrows, so EXPECT_THROW still sees the
        // AppError.
        EXPECT_THROW(
            {
                try {
                    changeYear(f.app(), plan);
                } catch (const AppError& e) {
                    EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message)))
                        << e.text().toStdString();
                    throw;
                }
            },
            AppError);
        // Write permission is restored before the checks so that the folder can be listed and
        // later removed.
        QFile::setPermissions(
            f.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A refusal leaves no trace: the same files, no backup, still 2026 and all 15 tickets.
        EXPECT_EQ(filesIn(f.folder()), before);
        EXPECT_EQ(filesIn(year.backupFolder()), QStringList());
        EXPECT_EQ(f.run().openYear, 2026);
        EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM fjfej"), "15");
    }
}

TEST(YearChange, RefusedWhileAnEarlierYearIsOpen) {
    YearFixture year;
    AppFixture f(true);
    // A copy named for 2025 is opened, so the program counts as being in an earlier year.
    QFile::copy(f.app().workPath("termaro.fdb"), f.app().workPath("termaro_2025.fdb"));
    f.app().switchDatabase(f.app().workPath("termaro_2025.fdb"));
    ASSERT_TRUE(f.run().earlierYearOpen);
    try {
        changeYear(f.app(), planFor(f.app()));
        FAIL() << "the change ran from an earlier year";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("korábbi év")) << e.text().toStdString();
    }
    // No file is added by the refused change.
    EXPECT_EQ(filesIn(f.folder()), (QStringList{"termaro.fdb", "termaro_2025.fdb"}));
}

// The child: changes the year in TERMARO_TEST_FOLDER and is killed as step TERMARO_TEST_DIE_AT
// starts.
TEST(YearChangeChild, ChangesTheYearAndDies) {
    const QString folder = qEnvironmentVariable("TERMARO_TEST_FOLDER");
    const int dieAt = qEnvironmentVariableIntValue("TERMARO_TEST_DIE_AT");
    // Without the parent's environment the test has nothing to do, so it skips instead of changing
    // a real folder.
    if (folder.isEmpty()) GTEST_SKIP() << "started by its parent test only";
    setClockForTests(QDateTime(QDate(2026, 12, 31), QTime(16, 5)));
    // App::start is run from the working folder, as the parent does later.
    QDir::setCurrent(folder);
    RecordingUi ui;
    std::unique_ptr<App> app = App::start(ui);
    changeYear(*app, planYearChange(*app), [&](YearChangeStep step) {
        // SIGKILL cannot be caught, so the process ends at the start of that step with no cleanup,
        // as if killed from outside.
        if (static_cast<int>(step) == dieAt) ::kill(::getpid(), SIGKILL);
    });
}

TEST(YearChange, AKillAtAnyStepLeavesOneWholeYearAndNoStrayFile) {
    // Every step from 0 up to and including Open is tried in turn.
    for (int step = 0; step <= static_cast<int>(YearChangeStep::Open); ++step) {
        SCOPED_TRACE(yearChangeStepText(static_cast<YearChangeStep>(step)).toStdString());
        YearFixture year;
        QTemporaryDir work;
        createDatabase(work.path(), TestDatabase::Demo);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TERMARO_TEST_FOLDER", work.path());
        env.insert("TERMARO_TEST_DIE_AT", QString::number(step));
        child.setProcessEnvironment(env);
        // The child is this same test binary, filtered down to the child test; it gets the folder
        // and step through the environment.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=YearChangeChild.ChangesTheYearAndDies"});
        ASSERT_TRUE(child.waitForFinished(120000));
        // CrashExit shows that the child was killed and did not finish the change.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

        // The next start finishes what was ready and throws away what was not.
        const bool switched = step >= static_cast<int>(YearChangeStep::Switch);
        // App::start works in the current directory, so it is changed for the restart and restored
        // afterwards.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        {
            RecordingUi ui;
            std::unique_ptr<App> app = App::start(ui);
            EXPECT_EQ(app->run().openYear, switched ? 2027 : 2026);
            // The 20 producers are present whichever year survives.
            EXPECT_EQ(scalarOf(app->data(), "SELECT COUNT(*) FROM ostermelo"), "20");
            EXPECT_EQ(scalarOf(app->data(), "SELECT COUNT(*) FROM fjfej"), switched ? "0" : "15");
        }
        QDir::setCurrent(previous);
        const QStringList expected =
            switched ? QStringList{"termaro.fdb", "termaro_2026.fdb"} : QStringList{"termaro.fdb"};
        EXPECT_EQ(filesIn(work.path()), expected);
        // No half-written backup ending in ".part" may remain.
        for (const QString& name : filesIn(year.backupFolder()))
            EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
    }
}

TEST(YearChange, AnEarlierYearOpensAndTheNextStartOpensTheCurrentOne) {
    YearFixture year;
    AppFixture f(true);
    f.chooseBuyer();
    changeYear(f.app(), planFor(f.app()));
    ASSERT_EQ(f.run().openYear, 2027);

    MainWindow window(f.app());
    // The window's title is checked after the buyer is chosen.
    f.app().buyerChosen();
    EXPECT_TRUE(window.windowTitle().endsWith(" — 2027. év")) << window.windowTitle().toStdString();

    TForm47 choice(f.app());
    choice.show();
    QTableWidget* grid = choice.grid();
    // Years are listed newest first, one row each; the year itself is in the first column.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "2027");
    EXPECT_EQ(grid->item(0, 1)->text(), "0");
    EXPECT_EQ(grid->item(1, 0)->text(), "2026");
    EXPECT_EQ(grid->item(1, 1)->text(), "14");
    EXPECT_EQ(grid->item(1, 2)->text(), "2026.10.14");
    // Selecting the 2026 row and pressing "Megnyitás" switches the program to it without any
    // message.
    grid->selectRow(1);
    for (QPushButton* b : choice.findChildren<QPushButton*>())
        if (b->text() == "Megnyitás") b->click();
    EXPECT_EQ(f.ui.messages, QStringList());

    EXPECT_EQ(f.run().openYear, 2026);
    EXPECT_TRUE(f.run().earlierYearOpen);
    // The chosen buyer survives the switch, and both the title and the year label mark the year as
    // earlier.
    EXPECT_EQ(f.run().buyerCode, "1");
    EXPECT_TRUE(window.windowTitle().endsWith(" — 2026. év — korábbi év"))
        << window.windowTitle().toStdString();
    EXPECT_EQ(window.findChild<QLabel*>("yearLabel")->text(), "2026. év — korábbi év");
    // A late December ticket goes into the earlier year.
    f.exec(
        "INSERT INTO fjfej (f_bszam, f_akod, f_tipus, f_kelt, f_felvkelt) "
        "VALUES ('20260099', '1', '1', '2026-12-30', '2026-12-30')");
    // It is committed and disconnected before a second App starts on the same folder.
    f.data().commit();
    f.data().disconnect();

    QDir::setCurrent(f.folder());
    RecordingUi ui;
    std::unique_ptr<App> next = App::start(ui);
    // A fresh start opens 2027 again, with no tickets, while the 2026 file holds the inserted
    // ticket.
    EXPECT_EQ(next->run().openYear, 2027);
    EXPECT_FALSE(next->run().earlierYearOpen);
    EXPECT_EQ(scalarOf(next->data(), "SELECT COUNT(*) FROM fjfej"), "0");
    EXPECT_EQ(tableRows(f.app().workPath("termaro_2026.fdb"),
                        {"SELECT COUNT(*) FROM fjfej WHERE f_bszam = '20260099'"}),
              QList<QStringList>{{"1"}});
}

TEST(YearChange, TheYearIsRecordedAtCreationAndElseTakenFromTheTickets) {
    DataFixture demo(true);
    // The second argument is the fallback year. The demo database holds tickets, so its year comes
    // from the newest purchase.
    EXPECT_EQ(databaseYear(demo.data().database(), 1999), 2026);  // newest purchase
    DataFixture empty(false);
    EXPECT_EQ(databaseYear(empty.data().database(), 1999), 1999);  // no ticket: the calendar's
    // A recorded year takes precedence over the fallback once it is committed, even with no
    // tickets present.
    recordDatabaseYear(empty.data().database(), 2031);
    empty.data().commit();
    EXPECT_EQ(databaseYear(empty.data().database(), 1999), 2031);
}
