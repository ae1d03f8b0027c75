/*
 * Drives the export screen through its buttons and checks, byte for byte, the import files, group
 * list and form XML it writes into a month folder. The fixture pins the clock to 10 September
 * 2024, chooses a buyer and creates the "08" month folder. Each test then inserts producers and
 * payment tickets through SQL before opening the screen. collectAugust presses OK before
 * Kigyüjtés, because Kigyüjtés starts disabled and stays disabled after a refused period.
 * Messages, errors, beeps, answers and reports are read back from the fixture's ui record.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTableView>

#include "declaration/declaration_screen.h"
#include "declaration_helpers.h"
#include "report/report_job.h"

using namespace declaration_test;

namespace {

class DeclarationExport : public ::testing::Test {
protected:
    DeclarationExport() {
        // The pinned clock sets the screen's default period to the whole of 2024, as the first
        // test checks.
        setClockForTests(QDateTime(QDate(2024, 9, 10), QTime(9, 0)));
        f.chooseBuyer();
        // Every path built by file() and groupList() starts from this folder.
        month = makeMonthFolder(f, "08");
    }
    // Resetting the clock with an empty QDateTime keeps the pinned time from reaching later tests.
    ~DeclarationExport() override { setClockForTests({}); }

    // A producer row; empty texts are stored as NULL.
    void addProducer(const QString& code, const QString& name, const QString& taxId,
                     const QString& farm = {}, const QString& birthDate = "1962-03-14") {
        // ZQ91 is a reused named query, so it is closed before its SQL is replaced.
        Query& q = f.data().query("ZQ91");
        q.close();
        q.setSql(
            "INSERT INTO ostermelo (o_kod, o_nev, o_adoazon, o_neme, o_igszam1, o_csgazd1, "
            "o_szulnev, o_anyja, o_szulhely, o_szido, o_adoszam, o_felir) VALUES (:p1, :p2, :p3, "
            "'1', 'NEBIH9922983695', :p4, :p2, 'Szőke Éva Ágnes', 'Győr', :p5, '71689766103', "
            "'KJ7273177')");
        q.bindText("p1", code);
        q.bindText("p2", name);
        q.bindText("p3", taxId);
        // An empty farm or birth date binds NULL rather than an empty text;
        // ShortFormsAndCleanedValues depends on this for a missing birth date.
        if (farm.isEmpty())
            q.bindNull("p4");
        else
            q.bindText("p4", farm);
        if (birthDate.isEmpty())
            q.bindNull("p5");
        else
            q.bindDate("p5", QString(birthDate).replace('-', '.'));
        q.execSql();
        f.data().commit();
    }
    void addTicket(const QString& code, const QString& paid, const QString& payable,
                   const QString& total = "0", const QString& buyer = "1") {
        // The first arg fills %1 with the pre-incremented number, 20240001 for a test's first
        // ticket. The five remaining values fill %2 to %6 in column order. paid goes inside a DATE
        // literal, and payable and total go in unquoted, so both must be numeric literals such as
        // 1000.25. Buyer "1" is the chosen buyer; the golden test's ticket for "2" is left out of
        // the export.
        f.exec(QString("INSERT INTO fjfej (f_bszam, f_ostermkod, f_fizkelt, f_akod, f_muvktg, "
                       "f_sumvar, f_tipus) VALUES ('%1', '%2', DATE '%3', '%4', %5, %6, '1')")
                   .arg(++number)
                   .arg(code, paid, buyer, payable, total));
    }

    // Each call builds a new screen. EmptyMonthAndThePurchaseTotalSetting opens a second one after
    // writing its ini file so that the setting is picked up.
    std::unique_ptr<TForm11> open() {
        auto screen = std::make_unique<TForm11>(f.app());
        screen->show();
        return screen;
    }
    void setPeriod(TForm11& s, QDate from, QDate to) {
        s.findChild<QDateEdit*>("fromDate")->setDate(from);
        s.findChild<QDateEdit*>("toDate")->setDate(to);
    }
    // Sets an August period, accepts it and collects.
    void collectAugust(TForm11& s) {
        setPeriod(s, QDate(2024, 8, 1), QDate(2024, 8, 31));
        button(s, "OK")->click();
        button(s, "Kigyüjtés")->click();
    }
    // For example 08/2408M202408_8347708363.imp: form 2408M, year-month 202408, then the
    // producer's tax id.
    QString file(const QString& taxId) { return month + "/2408M202408_" + taxId + ".imp"; }
    // The group list is named 2108M with the period's start date and its end month and day.
    QString groupList() { return month + "/2108M_20240801_0831.txt"; }

    // Declared before f, so it is constructed first and destroyed last.
    CDrive drive;
    AppFixture f;
    QString month;
    // addTicket increments before use, so the first receipt number is one above this.
    int number = 20240000;
};

// Nothing has been collected on a fresh screen, so the sums query ZQ20 has no rows.
TEST_F(DeclarationExport, OpensOnTheCurrentYearWithItsButtonsDisabled) {
    auto s = open();
    EXPECT_EQ(s->windowTitle(), "NAV 2308M adat importnak a létrehozása");
    EXPECT_EQ(s->findChild<QDateEdit*>("fromDate")->date(), QDate(2024, 1, 1));
    EXPECT_EQ(s->findChild<QDateEdit*>("toDate")->date(), QDate(2024, 12, 31));
    EXPECT_FALSE(button(*s, "Kigyüjtés")->isEnabled());
    EXPECT_FALSE(button(*s, "Nyomtatás")->isEnabled());
    EXPECT_EQ(f.data().query("ZQ20").rowCount(), 0);
}

// The two August amounts, 1000.25 and 234.25, add up to 1234.5, which is written as 24804=1235.
// The September ticket and the other buyer's ticket are not counted.
TEST_F(DeclarationExport, GoldenMonthByteForByte) {
    addProducer("00012", "Kovács János", "8347708363", " OCSG-12345678 ");
    addTicket("00012", "2024-08-05", "1000.25");
    addTicket("00012", "2024-08-31", "234.25");
    addTicket("00012", "2024-09-01", "5000");           // next month
    addTicket("00012", "2024-08-10", "777", "0", "2");  // another buyer
    // A file of the user's that every run must leave as it is.
    writeBytes(month + "/sajat.txt", "a user's own file");
    auto s = open();
    collectAugust(*s);
    ASSERT_EQ(f.ui.messages, QStringList());
    EXPECT_EQ(f.ui.errors, QStringList());
    EXPECT_EQ(s->findChild<QLineEdit*>("folder")->text(), QDir::toNativeSeparators(month + "/"));
    // Output must go only to the month folder; no TERMARO folder may appear under the drive.
    EXPECT_FALSE(QFileInfo::exists(drive.path("TERMARO"))) << "the working folder's month folder";
    EXPECT_TRUE(button(*s, "Nyomtatás")->isEnabled());

    // Each name is split at its last space, with the space kept on the first half ("Kovács ",
    // "János"). The OCSG number loses its spaces and dash, the birth date is compact, and the
    // period runs 20240801 to 20240831.
    const char* lines[] = {"$ny_azon=2408M",
                           "$sorok_száma=26",
                           "$d_lapok_száma=0",
                           "$info=00012_Kovács János_8347708363",
                           "13841=14287532203",
                           "13842= ",
                           "13843=Tisza-Mező Termény Kft.",
                           "17428=",
                           "17429=",
                           "17430=",
                           "13844=8347708363",
                           "13845=1",
                           "13846=HU",
                           "13848=NEBIH9922983695",
                           "13849=OCSG12345678",
                           "14807=Kovács ",
                           "14808=János",
                           "17052=Kovács ",
                           "17053=János",
                           "17054=Szőke Éva ",
                           "17055=Ágnes",
                           "13854=Győr",
                           "13855=19620314",
                           "16697=20240801",
                           "16698=20240831",
                           "24804=1235",
                           "24805=1",
                           "13847=71689766103",
                           "25106=KJ7273177"};
    QByteArray expected;
    // Every line is Latin-2 encoded and ends in CRLF, the last one included.
    for (const char* line : lines) expected += latin2(line) + "\r\n";
    EXPECT_EQ(readBytes(file("8347708363")), expected);
    // The group list holds each import file's native path, one per CRLF line.
    EXPECT_EQ(readBytes(groupList()),
              QDir::toNativeSeparators(file("8347708363")).toLocal8Bit() + "\r\n");
    // The XML's name carries the buyer's tax number 14287532203 instead of a producer's tax id.
    EXPECT_EQ(QDir(month).entryList(QDir::Files),
              QStringList({"2108M_20240801_0831.txt", "2408M202408_8347708363.imp",
                           "2408M_202408_14287532203.xml", "sajat.txt"}));
    expectImportable(month);
    // The grid's first two headers name the producer code and the paid amount.
    EXPECT_EQ(f.data().query("ZQ20").rowCount(), 1) << "the grid shows the producers' sums";
    const QAbstractItemModel* sums = s->findChild<QTableView*>()->model();
    EXPECT_EQ(sums->headerData(0, Qt::Horizontal).toString(), "Őstermelő kód");
    EXPECT_EQ(sums->headerData(1, Qt::Horizontal).toString(), "Kifizetett");

    // A second run replaces the program's own files of the month, of any form, and only those:
    // August of the year before stays.
    writeBytes(month + "/2408M202408_1111111111.imp", "stale");
    // This month's stale 2408M and 2308M files go. The 202308 and 20230801 names belong to another
    // month, so they stay with their bytes.
    writeBytes(month + "/2308M202408_1111111111.imp", "stale, on the earlier form");
    writeBytes(month + "/2308M202308_1111111111.imp", "filed a year before");
    writeBytes(month + "/2108M_20230801_0831.txt", "filed a year before");
    // 2108M_jegyzet.txt carries no month, so it counts as the user's file and is kept.
    writeBytes(month + "/2108M_jegyzet.txt", "the user's");
    // Kigyüjtés stays enabled after a run, so a second click collects again without pressing OK.
    button(*s, "Kigyüjtés")->click();
    EXPECT_EQ(
        QDir(month).entryList(QDir::Files),
        QStringList({"2108M_20230801_0831.txt", "2108M_20240801_0831.txt", "2108M_jegyzet.txt",
                     "2308M202308_1111111111.imp", "2408M202408_8347708363.imp",
                     "2408M_202408_14287532203.xml", "sajat.txt"}));
    EXPECT_EQ(readBytes(month + "/2308M202308_1111111111.imp"), "filed a year before");
    EXPECT_EQ(readBytes(month + "/2108M_20230801_0831.txt"), "filed a year before");
    EXPECT_EQ(readBytes(month + "/sajat.txt"), "a user's own file");
}

// Three rules are checked. An empty birth date gives an empty 13855 line, and a one-word name
// leaves a single space as the first half. The mother's name is trimmed before splitting, while
// typographic quotes and the dash become ASCII and inner double spaces stay.
TEST_F(DeclarationExport, ShortFormsAndCleanedValues) {
    // No OCSG number, a one-word name, no birth date and typographic quotes.
    addProducer("00003", "Madonna", "8347708363", "OCSG-1234", "");
    f.exec("UPDATE ostermelo SET o_anyja = '  Kiss Éva  ', o_szulhely = 'Győr  „Újváros” – Észak'");
    addTicket("00003", "2024-08-02", "0");
    auto s = open();
    collectAugust(*s);
    const QByteArray bytes = readBytes(file("8347708363"));
    // chopped(2) drops the final CRLF, so splitting on LF leaves every line ending in its CR.
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    // This file has one line fewer than the golden file, because 14807 is at index 14 rather than
    // 15. The header count still reads 26.
    ASSERT_EQ(lines.size(), 28);
    EXPECT_EQ(lines[1], latin2("$sorok_száma=26\r"));
    EXPECT_EQ(lines[14], "14807= \r");
    EXPECT_EQ(lines[15], "14808=Madonna\r");
    EXPECT_EQ(lines[18], latin2("17054=Kiss \r"));
    EXPECT_EQ(lines[19], latin2("17055=Éva\r"));
    EXPECT_EQ(lines[20], latin2("13854=Győr  \"Újváros\" - Észak\r"));
    EXPECT_EQ(lines[21], "13855=\r");
    // A zero payable amount is still written, as 0.
    EXPECT_EQ(lines[24], "24804=0\r");
    expectImportable(month);
}

// Codes 00002 and 00001 share a tax id, so their tickets go into one file: 100.3 + 200.3 = 300.6,
// written as 301. Its $info names the lower code with that code's own name. The group list orders
// files by producer code, so 8347708363 (00001) comes before 8123456789 (00005).
TEST_F(DeclarationExport, CodesSharingATaxIdGetOneFileSummedOnce) {
    addProducer("00002", "Nagy Péter", "8347708363");
    addProducer("00001", "Nagy Péter Pál", "8347708363");
    addProducer("00005", "Tóth Ilona", "8123456789");
    addTicket("00002", "2024-08-03", "100.3");
    addTicket("00001", "2024-08-04", "200.3");
    addTicket("00005", "2024-08-04", "50");
    auto s = open();
    collectAugust(*s);
    const QByteArray bytes = readBytes(file("8347708363"));
    EXPECT_TRUE(bytes.contains("\r\n24804=301\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("$info=00001_Nagy P\xE9ter P\xE1l_8347708363\r\n"));
    EXPECT_EQ(readBytes(groupList()), (QDir::toNativeSeparators(file("8347708363")) + "\r\n" +
                                       QDir::toNativeSeparators(file("8123456789")) + "\r\n")
                                          .toLocal8Bit());
}

// Three periods are refused: an end before the start, a span across years, and a span of two
// months. OK shows Hiba112 with a single beep, and leaving the to-date adds Hiba111 as a second
// message. The month folder's bytes must not change.
TEST_F(DeclarationExport, RefusedPeriodsLeaveTheFolderAlone) {
    writeBytes(month + "/2408M202408_8347708363.imp", "earlier run");
    const auto before = snapshot(month);
    struct Case {
        QDate from, to;
    };
    const Case cases[] = {{QDate(2024, 8, 10), QDate(2024, 8, 5)},
                          {QDate(2023, 8, 1), QDate(2024, 8, 31)},
                          {QDate(2024, 7, 1), QDate(2024, 8, 31)}};
    for (const Case& c : cases) {
        auto s = open();
        f.ui.messages.clear();
        f.ui.beeps = 0;
        setPeriod(*s, c.from, c.to);
        button(*s, "OK")->click();
        EXPECT_EQ(f.ui.messages, QStringList{"Hiba112! Csak egy hónap intervallum lehet."});
        EXPECT_EQ(f.ui.beeps, 1);
        // Focus leaving the to-date runs the period check a second time.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(s->findChild<QDateEdit*>("toDate"), &leave);
        EXPECT_EQ(f.ui.messages.value(1), "Hiba111! Csak egy hónap intervallum lehet.");
        EXPECT_FALSE(button(*s, "Kigyüjtés")->isEnabled());
    }
    EXPECT_EQ(snapshot(month), before);
}

// After a successful run, changing either date disables both Kigyüjtés and Nyomtatás.
TEST_F(DeclarationExport, ADateChangeDisablesBothButtons) {
    addProducer("00012", "Kovács János", "8347708363");
    addTicket("00012", "2024-08-05", "10");
    auto s = open();
    collectAugust(*s);
    ASSERT_TRUE(button(*s, "Nyomtatás")->isEnabled());
    s->findChild<QDateEdit*>("toDate")->setDate(QDate(2024, 8, 30));
    EXPECT_FALSE(button(*s, "Kigyüjtés")->isEnabled());
    EXPECT_FALSE(button(*s, "Nyomtatás")->isEnabled());
}

// 00013's tax id has nine digits and 00099 has no producer row. Both are skipped and then named
// together in one message after the run, while printing stays enabled for the files that were
// written.
TEST_F(DeclarationExport, CodesWithoutAProducerOrTaxIdAreNamedAfterTheRun) {
    addProducer("00012", "Kovács János", "8347708363");
    addProducer("00013", "Rossz Adó", "834770836");
    addTicket("00012", "2024-08-05", "10");
    addTicket("00013", "2024-08-05", "20");
    addTicket("00099", "2024-08-06", "30");
    auto s = open();
    collectAugust(*s);
    EXPECT_EQ(QDir(month).entryList({"*.imp"}), QStringList{"2408M202408_8347708363.imp"});
    ASSERT_EQ(f.ui.messages.size(), 1);
    EXPECT_TRUE(f.ui.messages[0].contains("00013, 00099")) << f.ui.messages[0].toStdString();
    EXPECT_TRUE(button(*s, "Nyomtatás")->isEnabled());
}

// € has no Latin-2 byte, so 00014's name cannot be written. The whole run is dropped with one
// error naming the code and O_NEV, and no file is written, not even 00012's.
TEST_F(DeclarationExport, FailuresWriteNothingAndKeepPrintDisabled) {
    addProducer("00012", "Kovács János", "8347708363");
    addProducer("00014", "Wang €", "8123456789");
    addTicket("00012", "2024-08-05", "10");
    addTicket("00014", "2024-08-05", "10");
    auto s = open();
    collectAugust(*s);
    ASSERT_EQ(f.ui.errors.size(), 1);
    EXPECT_TRUE(f.ui.errors[0].contains("00014") && f.ui.errors[0].contains("O_NEV"))
        << f.ui.errors[0].toStdString();
    EXPECT_TRUE(QDir(month).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(button(*s, "Nyomtatás")->isEnabled());

    // A group list that cannot be written takes the run's import files with it.
    f.exec("UPDATE ostermelo SET o_nev = 'Wang Li', o_szulnev = 'Wang Li' WHERE o_kod = '00014'");
    // A folder holding the group list's name makes that write fail, and this run's import files
    // are removed with it.
    QDir(month).mkdir("2108M_20240801_0831.txt");
    f.ui.errors.clear();
    button(*s, "Kigyüjtés")->click();
    EXPECT_EQ(f.ui.errors.size(), 1);
    EXPECT_TRUE(QDir(month).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(button(*s, "Nyomtatás")->isEnabled());

    // A missing month folder: the program asks to create it; No collects nothing, Yes creates it
    // owner-only, whatever the umask (the files' names carry tax ids), and collects.
    QDir(month).removeRecursively();
    // With umask 022 a new folder would normally get 0755; 0700 is expected anyway.
    const mode_t umaskBefore = ::umask(022);
    f.ui.errors.clear();
    f.ui.messages.clear();
    // answers feeds the create-folder question in order: No on this click, Yes on the next.
    f.ui.answers = {false};
    button(*s, "Kigyüjtés")->click();
    ASSERT_EQ(f.ui.messages.size(), 1);
    EXPECT_TRUE(f.ui.messages[0].startsWith("Nincs ilyen könyvtár: " + month) &&
                f.ui.messages[0].endsWith("\nLétrehozzam?"))
        << f.ui.messages[0].toStdString();
    EXPECT_FALSE(QDir(month).exists());
    EXPECT_FALSE(button(*s, "Nyomtatás")->isEnabled());
    f.ui.answers = {true};
    button(*s, "Kigyüjtés")->click();
    ::umask(umaskBefore);
    // umask was restored before this point, so an ASSERT that returns early cannot leave it
    // changed.
    EXPECT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join('|').toStdString();
    EXPECT_FALSE(QDir(month).entryList(QDir::Files).isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(month).constData(), &info), 0);
    // 07777 keeps the setuid, setgid and sticky bits along with the permissions, so any extra bit
    // fails the check.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(button(*s, "Nyomtatás")->isEnabled());
}

// A month with no tickets still writes a group list, which is empty, and still enables printing.
TEST_F(DeclarationExport, EmptyMonthAndThePurchaseTotalSetting) {
    auto s = open();
    collectAugust(*s);
    EXPECT_EQ(readBytes(groupList()), QByteArray());
    EXPECT_TRUE(button(*s, "Nyomtatás")->isEnabled());

    // With programFile pointing into the fixture folder, the new screen reads the ini beside it.
    // Edit15Visible=1 makes the total 1234.5 count instead of the payable 900, so 24804=1235.
    f.run().programFile = f.folder() + "/termaro";
    writeBytes(f.folder() + "/termaroform9.ini", "[Form9]\r\nEdit15Visible=1\r\n");
    addProducer("00012", "Kovács János", "8347708363");
    addTicket("00012", "2024-08-05", "900", "1234.5");
    auto withTotals = open();
    collectAugust(*withTotals);
    EXPECT_TRUE(readBytes(file("8347708363")).contains("\r\n24804=1235\r\n"));
}

TEST_F(DeclarationExport, PrintsTheDeclarationListByName) {
    QFile::copy(repoDbFolder() + "/FjLista3.frf", f.folder() + "/FjLista3.frf");
    addProducer("00001", "Zöld Ákos", "8347708363");
    addProducer("00002", "Antal Béla", "8123456789");
    addTicket("00001", "2024-08-05", "1000");
    addTicket("00002", "2024-08-06", "234.5");
    auto s = open();
    collectAugust(*s);
    button(*s, "Nyomtatás")->click();
    ASSERT_EQ(f.ui.reports.size(), 1) << f.ui.errors.join('|').toStdString();
    const ReportJob& job = f.ui.reports[0];
    EXPECT_EQ(job.templateFile, "FjLista3.frf");
    EXPECT_FALSE(job.landscape);
    // 1000 + 234.5 = 1234.5 gives 1235, and the period bounds reach the report dotted.
    EXPECT_EQ(job.variables.value("v_osszesen").toString(), "1235");
    EXPECT_EQ(job.variables.value("v_tol").toString(), "2024.08.01");
    EXPECT_EQ(job.variables.value("v_ig").toString(), "2024.08.31");
    const QString text = job.pageTexts.join("\f");
    // Rows are ordered by name, so the higher code's name is printed first.
    EXPECT_LT(text.indexOf("Antal Béla"), text.indexOf("Zöld Ákos")) << text.toStdString();
    // The printed total groups thousands with a space.
    EXPECT_TRUE(text.contains("Összesen: 1 235 Ft")) << text.toStdString();
}

}  // namespace
