// The new year on a Firebird server: the server makes the new year's database beside the closing
// one, the registers go over, this desk's settings file names both years and the desk works in
// the new one; refusals and a failure half-way leave the server, the settings and the open year
// as they were; the year choice lists the years the settings name and opens the earlier one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "data/clock.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/settings_file.h"
#include "data/win1250.h"
#include "maintenance/year_change.h"
#include "maintenance/year_change_screen.h"
#include "maintenance/year_choice_screen.h"
#include "support/app_fixture.h"
#include "support/data_fixture.h"
#include "support/firebird_server.h"
#include "support/scoped_environment.h"

namespace {

QPushButton* buttonOf(QWidget& screen, const QString& caption) {
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    throw std::runtime_error(("no button " + caption).toStdString());
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The desk's settings file before the change: other sections, a comment with accented letters
// (Windows-1250) and keys around the database's name, CRLF line ends, no line end at the last line.
QByteArray settingsText(const QString& databaseName) {
    return win1250::encode(QStringLiteral("; Könyvelés gépe — őszi beállítás\r\n"
                                          "[Menu]\r\n"
                                          "TForm25=1\r\n"
                                          "\r\n"
                                          "[Adatbazis]\r\n"
                                          "Hely=%1\r\n"
                                          "Felhasznalo=SYSDBA\r\n"
                                          "\r\n"
                                          "[Ev]\r\n"
                                          "ValasztasInditaskor=0")
                               .arg(databaseName));
}

class YearOnServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FirebirdServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        REQUIRE_SERVER(*server);
        setClockForTests(QDateTime(QDate(2026, 12, 31), QTime(16, 5)));
        startDesk();
    }
    void TearDown() override {
        desk.reset();
        setClockForTests({});
    }

    // A desk on a fresh demo year (2026) on the server, buyer 1 chosen, its settings file naming
    // that year; TERMARO_DATABASE is unset again once it has started.
    void startDesk() {
        desk.reset();
        // The program takes the password out of the environment at its start.
        qputenv("ISC_PASSWORD", FirebirdServer::password);
        desk = std::make_unique<AppFixture>(true, [](const QString& folder) {
            qputenv("TERMARO_DATABASE", server->databaseName(folder + "/termaro.fdb").toUtf8());
        });
        qunsetenv("TERMARO_DATABASE");
        desk->chooseBuyer("1");
        closing = server->databaseName(desk->folder() + "/termaro.fdb");
        opening = server->databaseName(desk->folder() + "/termaro_2027.fdb");
        desk->run().programFile = desk->folder() + "/termaro";
        settingsPath = settings::programSettingsPath(desk->run(), desk->folder());
        settingsBefore = settingsText(closing);
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settingsBefore);
        file.close();
        // Shared with the group on purpose: the rewritten file keeps that.
        QFile::setPermissions(settingsPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup);
    }

    QString backupFolder() const { return drive.filePath("termaro/ment"); }
    // Whether the server's folder holds the new year's file.
    bool newYearOnDisk() const { return QFileInfo::exists(desk->folder() + "/termaro_2027.fdb"); }

    // Changes the year through "Új év nyitása", buyer 2 starting at 31000000.
    void changeThroughTheScreen() {
        TForm46 screen(desk->app());
        screen.show();
        EXPECT_EQ(screen.startField("1")->text(), "20270000");
        screen.startField("2")->setText("31000000");
        buttonOf(screen, "OK")->click();
    }

    static FirebirdServer* server;
    QTemporaryDir drive;
    ScopedEnvironment cDrive{"TERMARO_C_DRIVE", drive.path()};
    ScopedEnvironment password{"ISC_PASSWORD", QString::fromLatin1(FirebirdServer::password)};
    ScopedEnvironment database{"TERMARO_DATABASE", QString()};
    std::unique_ptr<AppFixture> desk;
    QString closing;
    QString opening;
    QString settingsPath;
    QByteArray settingsBefore;
};
FirebirdServer* YearOnServer::server = nullptr;

}  // namespace

TEST(ServerYearName, PutsTheYearInTheNameBesideTheOpenDatabase) {
    const struct {
        const char* open;
        const char* beside;
    } cases[] = {
        {"konyveles/3050:/srv/termaro/termaro.fdb", "konyveles/3050:/srv/termaro/termaro_2027.fdb"},
        {"konyveles:/srv/termaro/termaro_2026.fdb", "konyveles:/srv/termaro/termaro_2027.fdb"},
        {"inet://konyveles:3050//srv/termaro/ev.fdb",
         "inet://konyveles:3050//srv/termaro/ev_2027.fdb"},
        {"konyveles:C:\\TERMARO\\termaro.fdb", "konyveles:C:\\TERMARO\\termaro_2027.fdb"},
        {"konyveles:termaro", ""},              // an alias: no place beside it
        {"inet://konyveles:3050/termaro", ""},  // the same in the protocol form
        {"konyveles/3050:/srv/termaro/", ""},   // a folder, no file
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverYearName(QString::fromUtf8(c.open), 2027), QString::fromUtf8(c.beside))
            << c.open;
}

TEST(SettingsWrite, SetsKeysAndKeepsEveryOtherByte) {
    QTemporaryDir folder;
    const QString path = folder.filePath("termaro.ini");
    const struct {
        const char* name;
        QByteArray before;  // null: no file
        QByteArray after;
    } cases[] = {
        {"key replaced, key added at the section's end, LF kept",
         "; \xe9v\n[adatbazis]\nHELY = 'regi'\nFelhasznalo=X\n\n[Ev]\nHely=marad\n",
         "; \xe9v\n[adatbazis]\nHELY=uj\nFelhasznalo=X\nHely2026=r\xe9gi\n\n[Ev]\nHely=marad\n"},
        {"the first of two lines of a key", "[Adatbazis]\r\nHely=a\r\nHely=b\r\n",
         "[Adatbazis]\r\nHely=uj\r\nHely=b\r\nHely2026=r\xe9gi\r\n"},
        {"no section: one at the end", "[Menu]\r\nTForm25=1",
         "[Menu]\r\nTForm25=1\r\n\r\n[Adatbazis]\r\nHely=uj\r\nHely2026=r\xe9gi\r\n"},
        {"section last, no line end", "[Adatbazis]\r\n;Hely=x",
         "[Adatbazis]\r\n;Hely=x\r\nHely=uj\r\nHely2026=r\xe9gi\r\n"},
        {"no file", QByteArray(), "[Adatbazis]\r\nHely=uj\r\nHely2026=r\xe9gi\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (!c.before.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        EXPECT_EQ(settings::writeValues(path, "Adatbazis",
                                        {{"Hely", "uj"}, {"Hely2026", QStringLiteral("régi")}}),
                  "");
        EXPECT_EQ(bytesOf(path), c.after);
    }
    // A name Windows-1250 cannot hold is refused and the file stays.
    const QByteArray kept = bytesOf(path);
    EXPECT_TRUE(
        settings::writeValues(path, "Adatbazis", {{"Hely", QStringLiteral("szerver:/ü/数")}})
            .contains("Windows-1250"));
    EXPECT_EQ(bytesOf(path), kept);
    EXPECT_EQ(settings::earlierYearDatabases(path),
              (std::map<int, QString>{{2026, QStringLiteral("régi")}}));
}

// The change on the server through "Új év nyitása": the new year is made beside the closing one,
// every register row and column goes over, the new year has no ticket and the start numbers
// given, the closing year is untouched, the settings file names both years with every other byte
// and its mode kept, and this desk works in the new year with its own login.
TEST_F(YearOnServer, ChangesTheYearAndNamesItInTheSettings) {
    desk->data().commit();
    const QList<QStringList> registers =
        tableRows(closing, registerTableQueries, FirebirdServer::user, FirebirdServer::password);
    const QList<QStringList> closingYear =
        tableRows(closing, yearTableQueries, FirebirdServer::user, FirebirdServer::password);

    changeThroughTheScreen();
    ASSERT_EQ(desk->ui.messages.size(), 1) << desk->ui.messages.join("\n").toStdString();
    const QString done = desk->ui.messages.first();
    EXPECT_TRUE(done.startsWith("A(z) 2027. év megnyitva a szerveren")) << done.toStdString();
    EXPECT_TRUE(done.contains("\rHely=" + opening + "\r")) << done.toStdString();
    EXPECT_TRUE(done.contains("\rHely2026=" + closing)) << done.toStdString();
    EXPECT_FALSE(done.contains("TERMARO_DATABASE")) << done.toStdString();

    // This desk works in the new year.
    EXPECT_TRUE(desk->data().onServer());
    EXPECT_EQ(desk->data().databasePath(), opening);
    EXPECT_EQ(desk->run().openYear, 2027);
    EXPECT_FALSE(desk->run().earlierYearOpen);
    EXPECT_EQ(desk->run().buyerCode, "1");
    EXPECT_EQ(desk->scalar("SELECT COUNT(*) FROM fjfej"), "0");
    EXPECT_EQ(desk->scalar("SELECT COUNT(*) FROM fjsor"), "0");
    EXPECT_EQ(
        firstColumnOf(desk->data(), "SELECT a_akod || '=' || a_fjbszam FROM sorszam ORDER BY 1"),
        (QStringList{"1=20270000", "2=31000000"}));
    desk->data().commit();
    EXPECT_EQ(
        tableRows(opening, registerTableQueries, FirebirdServer::user, FirebirdServer::password),
        registers);
    EXPECT_EQ(
        tableRows(closing, registerTableQueries, FirebirdServer::user, FirebirdServer::password),
        registers);
    EXPECT_EQ(tableRows(closing, yearTableQueries, FirebirdServer::user, FirebirdServer::password),
              closingYear);
    // New rows of the registers get keys of their own after the copied ones.
    desk->exec("INSERT INTO termek (t_kod, t_megnevezes) VALUES ('T999', 'Új termék')");
    EXPECT_EQ(desk->scalar("SELECT COUNT(*) FROM termek WHERE t_kod = 'T999'"), "1");

    QByteArray expected = settingsBefore;
    expected.replace("Hely=" + closing.toUtf8() + "\r\n", "Hely=" + opening.toUtf8() + "\r\n");
    expected.replace("Felhasznalo=SYSDBA\r\n",
                     "Felhasznalo=SYSDBA\r\nHely2026=" + closing.toUtf8() + "\r\n");
    EXPECT_EQ(bytesOf(settingsPath), expected);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ((QFileInfo(settingsPath).permissions() & others).toInt(),
              QFileDevice::Permissions(QFileDevice::ReadGroup).toInt());

    const QStringList backups = filesIn(backupFolder());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.first().endsWith("_2026_ev_zarasa.FBK")) << backups.first().toStdString();
}

// Refused, or failed half-way: nothing is left on the server, the settings file is as it was and
// the desk stays in the closing year.
TEST_F(YearOnServer, RefusalsAndFailuresChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<AppFixture>& other)> arrange;
        const char* message;
        bool backupMade;
    };
    const Case cases[] = {
        {"another desk is attached",
         [this](std::unique_ptr<AppFixture>& other) {
             other = std::make_unique<AppFixture>(
                 false, [this](const QString&) { qputenv("TERMARO_DATABASE", closing.toUtf8()); });
         },
         "másik gép", false},
        {"a newer year named in the settings",
         [this](std::unique_ptr<AppFixture>&) {
             settings::writeValues(settingsPath, "Adatbazis", {{"Hely2027", opening}});
         },
         "nem a legújabb", false},
        // The closing year has a column the shipped schema lacks: its data would be lost.
        {"a register column the new year lacks",
         [this](std::unique_ptr<AppFixture>&) {
             desk->exec("ALTER TABLE termek ADD t_sajat VARCHAR(10)");
         },
         "T_SAJAT oszlopa nincs meg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDesk();
        QDir(backupFolder()).removeRecursively();
        std::unique_ptr<AppFixture> other;
        c.arrange(other);
        const QByteArray settingsNow = bytesOf(settingsPath);
        try {
            changeYear(desk->app(), planYearChange(desk->app()));
            ADD_FAILURE() << "the change ran";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
        EXPECT_FALSE(newYearOnDisk());
        EXPECT_EQ(bytesOf(settingsPath), settingsNow);
        EXPECT_EQ(filesIn(backupFolder()).size(), c.backupMade ? 1 : 0);
        EXPECT_EQ(desk->data().databasePath(), closing);
        EXPECT_EQ(desk->run().openYear, 2026);
        EXPECT_EQ(desk->scalar("SELECT COUNT(*) FROM fjfej"), "15");
        other.reset();
    }
}

// The new year's name is taken on the server (a leftover of a change cut off): refused, and the
// database there is left alone.
TEST_F(YearOnServer, RefusedWhenTheNewYearsNameIsTaken) {
    ASSERT_TRUE(QFile::copy(desk->folder() + "/termaro.fdb", desk->folder() + "/termaro_2027.fdb"));
    const QList<QStringList> taken =
        tableRows(opening, yearTableQueries, FirebirdServer::user, FirebirdServer::password);
    try {
        changeYear(desk->app(), planYearChange(desk->app()));
        ADD_FAILURE() << "the change ran";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("már megvan a szerveren: " + opening))
            << e.text().toStdString();
    }
    EXPECT_EQ(tableRows(opening, yearTableQueries, FirebirdServer::user, FirebirdServer::password),
              taken);
    EXPECT_EQ(bytesOf(settingsPath), settingsBefore);
    EXPECT_EQ(filesIn(backupFolder()), QStringList());
}

// The year choice on a server lists the years the settings name with their tickets and newest
// purchase, opens the earlier one for this run with the same login, and from there the change
// is refused; TERMARO_DATABASE set at the change is named in its closing message.
TEST_F(YearOnServer, TheYearChoiceListsAndOpensTheYearsTheSettingsName) {
    qputenv("TERMARO_DATABASE", closing.toUtf8());
    const YearChangePlan plan = planYearChange(desk->app());
    changeYear(desk->app(), plan);
    EXPECT_TRUE(yearChangeDoneText(desk->app(), plan)
                    .contains("TERMARO_DATABASE környezeti változó (" + closing + ")"));
    ASSERT_EQ(desk->data().databasePath(), opening);

    TForm47 choice(desk->app());
    choice.show();
    QTableWidget* grid = choice.grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "2027");
    EXPECT_EQ(grid->item(0, 1)->text(), "0");
    EXPECT_EQ(grid->item(0, 3)->text(), opening + " (megnyitva)");
    EXPECT_EQ(grid->item(1, 0)->text(), "2026");
    EXPECT_EQ(grid->item(1, 1)->text(), "14");
    EXPECT_EQ(grid->item(1, 2)->text(), "2026.10.14");
    EXPECT_EQ(grid->item(1, 3)->text(), closing);
    grid->selectRow(1);
    buttonOf(choice, "Megnyitás")->click();
    EXPECT_EQ(desk->ui.messages, QStringList());

    EXPECT_EQ(desk->data().databasePath(), closing);
    EXPECT_EQ(desk->data().loginUser(), FirebirdServer::user);
    EXPECT_EQ(desk->run().openYear, 2026);
    EXPECT_TRUE(desk->run().earlierYearOpen);
    EXPECT_EQ(desk->run().buyerCode, "1");
    EXPECT_EQ(desk->scalar("SELECT COUNT(*) FROM fjfej"), "15");
    try {
        changeYear(desk->app(), planYearChange(desk->app()));
        ADD_FAILURE() << "the change ran from an earlier year";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("korábbi év")) << e.text().toStdString();
    }
}
