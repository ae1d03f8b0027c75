/*
 * Drives the three period list screens, TForm12 (itemised lines), TForm13 (per product) and
 * TForm19 (per producer), through their dates, order choices and buttons on the year that seedYear
 * writes, then checks the collected query ZQ20, the shown total and the prepared report. Each test
 * builds a fresh fixture, so the seeded rows, the installed templates and the reports, messages
 * and errors recorded in f.ui start anew. A screen must be collected with "Kigyüjtés" before
 * "Nyomtatás" is enabled, and the tested date changes and new choices disable printing again.
 * Printed reports are compared with golden page texts, and the grouped reports must leave no user
 * datasets behind.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include "data/clock.h"
#include "data/database.h"
#include "lists/itemised_list.h"
#include "lists/per_producer_list.h"
#include "lists/per_product_list.h"
#include "lists_helpers.h"
#include "ui/grid_binding.h"
#include "ui/list_screen.h"

namespace {

// Every seeded ticket falls in 2025, so this period takes in every line of buyer "1".
const QDate yearStart(2025, 1, 1);
const QDate yearEnd(2025, 12, 31);

class PeriodLists : public ::testing::Test {
protected:
    // Seeds the year, picks the buyer through the fixture and installs the three templates the
    // screens print with; the tests expect FjLista4 for the itemised list, FjLista5 for the
    // per-product list and FjLista8 for the per-producer list.
    PeriodLists() {
        seedYear(f);
        f.chooseBuyer();
        for (const char* name : {"FjLista4.frf", "FjLista5.frf", "FjLista8.frf"}) {
            installTemplate(f, QString::fromLatin1(name));
        }
    }
    // Each screen shows its result in the query named ZQ20 of the fixture's data module, so the
    // tests read it through this.
    Query& zq(const char* name) { return f.data().query(name); }
    // Clicks every radio button whose text equals the caption; a caption that matches none does
    // nothing, so a misspelt order leaves the previous choice in force.
    void choose(QWidget& screen, const QString& caption) {
        for (QRadioButton* r : screen.findChildren<QRadioButton*>()) {
            if (r->text() == caption) r->click();
        }
    }

    AppFixture f;
};

TEST_F(PeriodLists, OpenOnTheCurrentYearWithPrintingDisabledUntilACollection) {
    // The clock is set only while the screen is built and is reset at once, because the screen
    // takes its default period when it is constructed; a 15 June date must give the whole calendar
    // year.
    setClockForTests(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    TForm12 screen(f.app());
    setClockForTests({});
    screen.show();
    EXPECT_EQ(screen.findChild<QDateEdit*>("fromDate")->date(), yearStart);
    EXPECT_EQ(screen.findChild<QDateEdit*>("toDate")->date(), yearEnd);
    const int year = yearStart.year();
    EXPECT_FALSE(enabled(screen, "Nyomtatás"));
    click(screen, "Kigyüjtés");
    EXPECT_TRUE(enabled(screen, "Nyomtatás"));
    // Changing a date after a collection must disable printing until the next collection.
    screen.findChild<QDateEdit*>("toDate")->setDate(QDate(year, 6, 30));
    EXPECT_FALSE(enabled(screen, "Nyomtatás")) << "a date change";
    click(screen, "Kigyüjtés");
    // An order choice made after a fresh collection disables printing as well.
    choose(screen, "Termék");
    EXPECT_FALSE(enabled(screen, "Nyomtatás")) << "an order choice";
    EXPECT_TRUE(f.ui.errors.isEmpty());
}

// While an earlier year's file is open the period starts in that year, whose tickets are all
// the file holds; the current file keeps the calendar year even when it holds another year.
TEST_F(PeriodLists, AnEarlierOpenYearIsThePeriodsYear) {
    // The clock says 2026 while the open year is 2025; the guard restores the clock even when a
    // failed assertion ends the test early.
    setClockForTests(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    const auto restoreClock = qScopeGuard([] { setClockForTests({}); });
    f.run().openYear = 2025;
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "earlier year's file" : "current file");
        // A new screen is built for each case, because the default period is read when the screen
        // is constructed.
        f.run().earlierYearOpen = earlier;
        TForm12 screen(f.app());
        screen.show();
        const int year = earlier ? 2025 : 2026;
        EXPECT_EQ(screen.findChild<QDateEdit*>("fromDate")->date(), QDate(year, 1, 1));
        EXPECT_EQ(screen.findChild<QDateEdit*>("toDate")->date(), QDate(year, 12, 31));
    }
}

TEST_F(PeriodLists, ItemisedListTakesTheFiveOrdersAndItsTotal) {
    TForm12 screen(f.app());
    screen.show();
    setPeriod(screen, yearStart, yearEnd);
    // Only the 7 lines of buyer "1" appear: 10000008 has no lines and 10000009 belongs to buyer
    // "2". The payment-date and purchase-date orders are the same here, because the tickets' two
    // dates run in the same sequence.
    const std::pair<const char*, QStringList> orders[] = {
        // NULL names (the deleted producer) sort first.
        {"Östermelö",
         {"10000007", "10000001", "10000005", "10000006", "10000002", "10000002", "10000003"}},
        {"Fiz.dátum",
         {"10000001", "10000002", "10000002", "10000005", "10000006", "10000003", "10000007"}},
        {"Fjegy",
         {"10000001", "10000002", "10000002", "10000003", "10000005", "10000006", "10000007"}},
        // Names compare by their bytes: "búza" and "Árpa" after the capitals.
        {"Termék",
         {"10000001", "10000003", "10000005", "10000005", "10000007", "10000002", "10000002"}},
        {"Felv.dátum",
         {"10000001", "10000002", "10000002", "10000005", "10000006", "10000003", "10000007"}},
    };
    // Each line's value matches its quantity × price raised by its s_kompmerteke of 12%, e.g. 200
    // × 45.5 = 9100 and 9100 × 1.12 = 10192; the voiding ticket 10000006 cancels the 3360 of
    // 10000005.
    for (const auto& [order, numbers] : orders) {
        choose(screen, QString::fromUtf8(order));
        click(screen, "Kigyüjtés");
        // column() walks ZQ20 from its first row and then puts the current row back.
        QStringList actual = column(zq("ZQ20"), "s_bszam");
        // A ticket and its voiding line tie on product and producer.
        if (QString::fromUtf8(order) == "Termék") actual.replaceInStrings("10000006", "10000005");
        EXPECT_EQ(actual, numbers) << order;
    }
    // 56000 + 10192 + 13524 + 29120 + 3360 - 3360 + 6720
    EXPECT_EQ(screen.totalText(), "115556");
    // Column 2 is headed "Mennyiség" and shows S_BRUTTO; the last order collected, purchase date,
    // puts 10000001 first, so row 0 shows its 1000.
    auto* model = qobject_cast<QueryModel*>(screen.findChild<QTableView*>("gridZQ20")->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Mennyiség");
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "1000") << "S_BRUTTO of 10000001";

    // Ticket-number order is collected again so that the order variable reads "fjegy szám" and the
    // golden text gets a fixed row order.
    choose(screen, QStringLiteral("Fjegy"));
    click(screen, "Kigyüjtés");
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    const ReportJob& job = f.ui.reports.first();
    EXPECT_EQ(job.templateFile, "FjLista4.frf");
    // The itemised template prints in landscape, unlike the per-product one checked later.
    EXPECT_TRUE(job.landscape);
    EXPECT_EQ(job.variables.value("v_sorrend").toString(), "fjegy szám");
    // The period start is handed to the template as dotted text, year first.
    EXPECT_EQ(job.variables.value("v_tol").toString(), "2025.01.01");
    EXPECT_EQ(job.variables.value("v_osszesen").toString(), "115556");
    expectGolden(job, "FjLista4.txt");
}

// A result beyond the first rows is read by key for the grid; the report reads it once more in
// one pass and prints every line.
TEST_F(PeriodLists, ItemisedListPrintsEveryLineOfALargeResult) {
    // Adds 200 one-kilogram lines to 10000008, which has none in the seed, so ZQ20 grows to 7 +
    // 200 = 207 rows.
    for (int i = 0; i < 200; ++i) {
        f.exec(QStringLiteral("INSERT INTO fjsor (s_bszam, s_termekkod, s_megnevezes, s_brutto, "
                              "s_megy, s_ear, s_kompmerteke, s_akod) VALUES ('10000008', '1', "
                              "'Zab %1', 1, 'kg', 2, 0, '1')")
                   .arg(i));
    }
    TForm12 screen(f.app());
    screen.show();
    setPeriod(screen, yearStart, yearEnd);
    click(screen, "Kigyüjtés");
    // Moving to the last row reaches rows past the first ones; the assertion below expects the
    // result then to be read by key.
    zq("ZQ20").last();
    ASSERT_TRUE(zq("ZQ20").keyed()) << "the grid reads this result by key";
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1) << f.ui.messages.join(" | ").toStdString();
    const QString text = f.ui.reports.first().pageTexts.join("\n");
    // Each added line prints as its ticket number, other columns, then "Zab <n>"; all 200 must be
    // found on the pages.
    EXPECT_EQ(text.count(QRegularExpression("10000008 [^\n]* Zab \\d+ ")), 200);
    for (const char* number :
         {"10000001", "10000002", "10000003", "10000005", "10000006", "10000007"}) {
        EXPECT_TRUE(text.contains(QLatin1String(number))) << number;
    }
    // Printing must leave ZQ20 with all of its rows: the 7 seeded lines plus the 200 added.
    EXPECT_EQ(zq("ZQ20").rowCount(), 207);
    EXPECT_TRUE(f.ui.errors.isEmpty());
}

TEST_F(PeriodLists, AnEmptyPeriodGivesAnEmptyListAndTotalZero) {
    TForm12 itemised(f.app());
    itemised.show();
    setPeriod(itemised, yearEnd, yearStart);  // from after to: nothing, no check
    click(itemised, "Kigyüjtés");
    EXPECT_EQ(itemised.totalText(), "0");
    EXPECT_TRUE(zq("ZQ20").isEmpty());
    // Printing stays enabled after a collection even when the collection found nothing.
    EXPECT_TRUE(enabled(itemised, "Nyomtatás"));

    TForm19 producers(f.app());
    producers.show();
    // No seeded ticket falls in 2024, so the per-producer list has no groups.
    setPeriod(producers, QDate(2024, 1, 1), QDate(2024, 12, 31));
    click(producers, "Kigyüjtés");
    EXPECT_EQ(producers.totalText(), "0");
    click(producers, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    // With no groups the report prints no producer footer line.
    EXPECT_FALSE(f.ui.reports.first().pageTexts.join("").contains("Őstermelő összesen"));
    EXPECT_TRUE(f.ui.errors.isEmpty());
}

TEST_F(PeriodLists, PerProductGroupsByTheWrittenNameAndTheChosenDate) {
    TForm13 screen(f.app());
    screen.show();
    // Opening the screen leaves ZQ20 inactive instead of showing a result collected earlier.
    EXPECT_FALSE(zq("ZQ20").active()) << "opening empties the grid";
    setPeriod(screen, yearStart, QDate(2025, 6, 30));
    click(screen, "Kigyüjtés");
    // Paid on 3 July: out with the payment date.
    EXPECT_EQ(column(zq("ZQ20"), "s_megnevezes"),
              (QStringList{"Búza", "Kukorica", "búza", "Árpa"}));
    EXPECT_EQ(column(zq("ZQ20"), "mennyiseg"), (QStringList{"1000", "0", "200", "300"}));
    // Kukorica's 100 and -100 add to 0, so the total is 56000 (Búza) + 0 + 10192 (búza) + 13524
    // (Árpa) = 79716.
    EXPECT_EQ(screen.totalText(), "79716");

    choose(screen, "Felvásárlási dátum");
    EXPECT_FALSE(zq("ZQ20").active()) << "a new date choice empties the grid";
    EXPECT_FALSE(enabled(screen, "Nyomtatás"));
    click(screen, "Kigyüjtés");
    // Bought on 30 June: in with the purchase date.
    EXPECT_EQ(column(zq("ZQ20"), "mennyiseg").first(), "1500");
    // By purchase date 10000003 joins: Búza becomes 1000 + 500 = 1500 and the total becomes 79716
    // + 29120 = 108836; 10000007, bought in August, stays out.
    EXPECT_EQ(screen.totalText(), "108836");

    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    const ReportJob& job = f.ui.reports.first();
    EXPECT_FALSE(job.landscape);
    // The date kind is handed to the template with a trailing blank.
    EXPECT_EQ(job.variables.value("v_datum").toString(), "Felvásárlási ");
    EXPECT_EQ(job.variables.value("v_sorrend").toString(), "Termékenként");
    expectGolden(job, "FjLista5.txt");
    EXPECT_TRUE(f.data().userDatasets().empty()) << "no routine outlives the print";
}

// The grid's groups and sums are added up from the period's lines the print lays out; they are
// the database's own groups and sums: names apart only by trailing blanks, a line without a name,
// exact quantities.
TEST_F(PeriodLists, PerProductGroupsAreTheDatabaseGroups) {
    // "Búza " must fall into the group of "Búza" and "Zab  " into that of "Zab", while the NULL
    // name forms a group of its own, which gives the 7 groups counted at the end.
    const struct {
        const char* name;  // nullptr: NULL
        const char* quantity;
        const char* price;
    } extra[] = {
        {"Búza ", "0.1", "33.3"},
        {nullptr, "0.2", "1.1"},
        {"Zab", "0.0001", "0.7"},
        {"Zab  ", "0.0002", "1234.56"},
    };
    for (const auto& l : extra) {
        f.exec(QStringLiteral("INSERT INTO fjsor (s_bszam, s_termekkod, s_megnevezes, s_brutto, "
                              "s_ear, s_kompmerteke, s_akod) VALUES ('10000001', '9', %1, %2, %3, "
                              "12, '1')")
                   .arg(l.name ? QStringLiteral("'%1'").arg(QString::fromUtf8(l.name))
                               : QStringLiteral("NULL"),
                        l.quantity, l.price));
    }
    TForm13 screen(f.app());
    screen.show();
    setPeriod(screen, yearStart, yearEnd);
    click(screen, "Kigyüjtés");

    QStringList expected;
    // The expected rows come from one SQL query over the same period and buyer, grouped by written
    // name; the windowed SUM repeats the grand total on every row, and the last row's value is
    // kept.
    auto cursor = f.data().database().open(
        "SELECT s_megnevezes, SUM(s_netto), SUM(s_vetelar), SUM(SUM(s_vetelar)) OVER () FROM fjsor "
        "JOIN fjfej ON s_bszam = f_bszam WHERE f_fizkelt BETWEEN ? AND ? AND f_akod = '1' GROUP BY "
        "s_megnevezes ORDER BY s_megnevezes",
        {Value::date(yearStart), Value::date(yearEnd)});
    QByteArray row;
    QString total;
    while (cursor->fetch(row)) {
        // Names are trimmed on both sides so that a group is matched whatever trailing blanks its
        // name carries.
        expected << QStringLiteral("%1|%2|%3")
                        .arg(Cursor::unpack(row, 0).asText().trimmed(),
                             Cursor::unpack(row, 1).asText(), Cursor::unpack(row, 2).asText());
        // The total is formatted with numberText so that it can be compared with the screen's
        // total text.
        total = numberText(Cursor::unpack(row, 3).asDouble());
    }
    QStringList actual;
    Query& products = zq("ZQ20");
    for (products.first(); !products.eof(); products.next()) {
        actual << QStringLiteral("%1|%2|%3")
                      .arg(products.value("s_megnevezes").asText().trimmed(),
                           products.value("mennyiseg").asText(),
                           products.value("kifizetett").asText());
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(screen.totalText(), total);
    EXPECT_EQ(expected.size(), 7) << "NULL, Búza, Kukorica, Napraforgó, Zab, búza, Árpa";
}

TEST_F(PeriodLists, PerProducerGroupsKeepTheLinesOfADeletedProducer) {
    TForm19 screen(f.app());
    screen.show();
    setPeriod(screen, yearStart, yearEnd);
    click(screen, "Kigyüjtés");
    // There is one row per producer in code order, code 9 included although its register row is
    // gone; 10000008 adds nothing because it has no lines.
    EXPECT_EQ(column(zq("ZQ20"), "o_kod"), (QStringList{"1", "2", "3", "9"}));
    // Producer 1's 56000 is 10000001 alone, since the voided pair adds 3360 − 3360.
    EXPECT_EQ(column(zq("ZQ20"), "nevosszesen"), (QStringList{"56000", "23716", "29120", "6720"}));
    EXPECT_EQ(screen.totalText(), "115556");
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    const ReportJob& job = f.ui.reports.first();
    EXPECT_EQ(job.templateFile, "FjLista8.frf");
    // The per-producer order text is handed to the template with a blank on each side.
    EXPECT_EQ(job.variables.value("v_sorrend").toString(), " Östermelönként ");
    EXPECT_TRUE(job.pageTexts.join("\n").contains("Napraforgó")) << "the deleted producer's line";
    expectGolden(job, "FjLista8.txt");
    EXPECT_TRUE(f.data().userDatasets().empty());
}

// A producer code held by two producers: each is a group of its own with the code's lines, and
// every printed group holds its lines and adds up to its sum.
TEST_F(PeriodLists, PerProducerGivesEachHolderOfACodeItsOwnGroup) {
    // A second register row with code 2 makes the join yield that code's lines once for each
    // holder.
    f.exec(QStringLiteral("INSERT INTO ostermelo (o_kod, o_nev) VALUES ('2', 'Bodor Ábel')"));
    TForm19 screen(f.app());
    screen.show();
    setPeriod(screen, yearStart, yearEnd);
    click(screen, "Kigyüjtés");
    EXPECT_EQ(column(zq("ZQ20"), "o_kod"), (QStringList{"1", "2", "2", "3", "9"}));
    EXPECT_EQ(column(zq("ZQ20"), "nevosszesen"),
              (QStringList{"56000", "23716", "23716", "29120", "6720"}));
    // The code's lines count once per holder: 115556 + 23716 = 139272.
    EXPECT_EQ(screen.totalText(), "139272");
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1) << f.ui.messages.join(" | ").toStdString();
    const QString text = f.ui.reports.first().pageTexts.join("\n");
    for (const char* producer : {"2 Bodor Ágnes\n", "2 Bodor Ábel\n"}) {
        const qsizetype at = text.indexOf(QString::fromUtf8(producer));
        ASSERT_GE(at, 0) << producer;
        // A group runs from its header line to the next "Őstermelő összesen" footer.
        const QString group = text.mid(at, text.indexOf("Őstermelő összesen", at) - at);
        EXPECT_TRUE(group.contains("búza 200 kg") && group.contains("Árpa 300 kg")) << producer;
        // The anchored pattern allows no "Ő" between the header and the footer, so the first
        // footer after each header must carry 23 716,00.
        EXPECT_TRUE(
            text.mid(at).contains(QRegularExpression("^[^Ő]*Őstermelő összesen: 23 716,00")))
            << producer;
    }
    EXPECT_TRUE(text.contains("Mindösszesen: 139 272,00 Ft"));
}

// The grouped reports read only the columns their template prints: a template changed to print
// other columns of the joined tables gets them, and one naming no such column says so.
TEST_F(PeriodLists, GroupedReportsReadTheColumnsTheirTemplatePrints) {
    // Edits an installed template in the fixture folder in place by replacing one field reference;
    // a failed ASSERT here ends only the lambda, not the test.
    const auto rewriteTemplate = [this](const QString& name, const QString& from,
                                        const QString& to) {
        QFile file(f.folder() + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        ASSERT_TRUE(text.contains(from));
        text.replace(from, to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    // FjLista5 then prints s_vtsz, f_tipus and o_nev from the joined tables; the seed's s_vtsz of
    // 1001 followed by the slash shows that the columns came through.
    rewriteTemplate(QStringLiteral("FjLista5.frf"), QStringLiteral("[ZQ21.\"s_megy\"]"),
                    QStringLiteral("[ZQ21.\"s_vtsz\"]/[ZQ21.\"f_tipus\"]/[ZQ21.\"o_nev\"]"));
    // FjLista8 then names a column that no table has, so its print must fail with a message naming
    // it.
    rewriteTemplate(QStringLiteral("FjLista8.frf"), QStringLiteral("[ZQ21.\"s_megy\"]"),
                    QStringLiteral("[ZQ21.\"nincs_ilyen\"]"));
    {
        // The per-product screen lives in its own scope, so it is destroyed before the
        // per-producer screen is built.
        TForm13 screen(f.app());
        screen.show();
        setPeriod(screen, yearStart, yearEnd);
        click(screen, "Kigyüjtés");
        click(screen, "Nyomtatás");
        ASSERT_EQ(f.ui.reports.size(), 1) << f.ui.messages.join(" | ").toStdString();
        EXPECT_TRUE(f.ui.reports.first().pageTexts.join("\n").contains("1001/"));
    }
    TForm19 screen(f.app());
    screen.show();
    setPeriod(screen, yearStart, yearEnd);
    click(screen, "Kigyüjtés");
    click(screen, "Nyomtatás");
    // The failed template adds no report to the one already recorded.
    EXPECT_EQ(f.ui.reports.size(), 1) << "no second report";
    EXPECT_TRUE(f.ui.messages.join(" | ").contains("nincs_ilyen"))
        << f.ui.messages.join(" | ").toStdString();
    EXPECT_TRUE(f.data().userDatasets().empty());
}

TEST_F(PeriodLists, EnterMovesThroughTheDatesOnTheItemisedList) {
    TForm12 screen(f.app());
    screen.show();
    // The window has to be active for keyboard focus to move, hence the wait.
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto* from = screen.findChild<QDateEdit*>("fromDate");
    auto* to = screen.findChild<QDateEdit*>("toDate");
    from->setFocus();
    // Return moves the focus forward to the end date, and Shift+Return moves it back.
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_TRUE(to->hasFocus());
    QTest::keyClick(to, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(from->hasFocus());
    EXPECT_TRUE(screen.isVisible()) << "Enter never closes the screen";
}

}  // namespace
