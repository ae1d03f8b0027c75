/*
 * Tests the list screens TForm30 to TForm33 and the main-menu entries that open them. The fixture
 * seeds a year, chooses a buyer and installs the report templates. "Kigyüjtés" fills the shared
 * query ZQ11, and "Nyomtatás" records a ReportJob in f.ui.reports, which expectGolden compares
 * with a stored text. Screens that need a producer get one through pickProducer, which takes the
 * place of the TForm4 producer list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include "app/menu_screens.h"
#include "lists/cash_daily_list.h"
#include "lists/contract_print.h"
#include "lists/producer_by_month.h"
#include "lists/statistics.h"
#include "lists_helpers.h"
#include "ui/main_window.h"

namespace {

class FurtherLists : public ::testing::Test {
protected:
    FurtherLists() {
        seedYear(f);
        f.chooseBuyer();
        for (const char* name : {"FjLista9.frf", "FjLista10.frf", "FjLista11.frf", "FjLista12.frf",
                                 "FjLista13.frf", "FjSzerzodes.frf"}) {
            installTemplate(f, QString::fromLatin1(name));
        }
    }
    Query& zq11() { return f.data().query("ZQ11"); }
    // The producer list closes on the producer `code`.
    void pickProducer(const QString& code) {
        // The modal handler moves ZQ30 to `code` and accepts, so the calling screen reads its
        // producer from the current row of ZQ30.
        f.ui.onModal["TForm4"] = [this, code](QDialog&) {
            f.data().query("ZQ30").locate("O_KOD", code, false, false);
            return int(QDialog::Accepted);
        };
    }
    QString text(QWidget& screen, const char* name) {
        return screen.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }

    AppFixture f;
};

TEST_F(FurtherLists, ProducerByMonthWithoutTicketsShowsZeros) {
    TForm30 screen(f.app());
    screen.show();
    // Collecting stays disabled until a producer is chosen.
    EXPECT_FALSE(enabled(screen, "Kigyüjtés")) << "no producer yet";
    pickProducer("4");
    screen.findChild<QLineEdit*>("producerName")->setText("cs");
    click(screen, QStringLiteral("Őstermelő"));
    EXPECT_EQ(f.run().rememberedProducerCode, "4") << "the typed beginning preselects";
    EXPECT_EQ(text(screen, "producerName"), "Cseh Tamás");
    // The address joins postcode, town and street with two spaces between each.
    EXPECT_EQ(text(screen, "address"), "6000  Kecskemét  Rákóczi út 9.");
    ASSERT_TRUE(enabled(screen, "Kigyüjtés"));
    click(screen, "Kigyüjtés");
    EXPECT_EQ(text(screen, "v_far"), "0");
    EXPECT_EQ(text(screen, "v_kar"), "0");
    EXPECT_EQ(text(screen, "v_var"), "0");
    // Producer 4 has no tickets, so every total reads 0 and ZQ11 has no rows.
    EXPECT_TRUE(zq11().isEmpty());
    EXPECT_TRUE(f.ui.errors.isEmpty());
}

TEST_F(FurtherLists, ProducerByMonthSurvivesAVoidedMonthAndPrints) {
    TForm30 screen(f.app());
    screen.show();
    pickProducer("1");
    click(screen, QStringLiteral("Őstermelő"));
    EXPECT_EQ(text(screen, "birthData"), "Szül.idö: 1962.03.14  Anyja neve: Nagy Éva");
    click(screen, "Kigyüjtés");
    ASSERT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join("|").toStdString();
    // v_var is v_far plus v_kar: 50000 + 6000 = 56000.
    EXPECT_EQ(text(screen, "v_far"), "50000");
    EXPECT_EQ(text(screen, "v_kar"), "6000");
    EXPECT_EQ(text(screen, "v_var"), "56000");
    EXPECT_EQ(column(zq11(), "ho"), (QStringList{"3", "5"}));
    EXPECT_EQ(column(zq11(), "v_menny"), (QStringList{"1000", "0"}));
    EXPECT_EQ(column(zq11(), "v_atlar"), (QStringList{"50", ""})) << "an empty average";
    EXPECT_TRUE(enabled(screen, "Nyomtatás"));
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    EXPECT_EQ(f.ui.reports.first().variables.value("v_nev").toString(), "Antal Béla");
    expectGolden(f.ui.reports.first(), "FjLista9.txt");

    // Changing the detailed option disables printing until the list is collected again.
    screen.findChild<QCheckBox*>("detailed")->click();
    EXPECT_FALSE(enabled(screen, "Nyomtatás"));
    click(screen, "Kigyüjtés");
    EXPECT_EQ(zq11().rowCount(), 3) << "one row per line";
    pickProducer("2");
    click(screen, QStringLiteral("Őstermelő"));
    // Choosing another producer also disables printing until the next collection.
    EXPECT_FALSE(enabled(screen, "Nyomtatás")) << "a new producer";
}

TEST_F(FurtherLists, CashListLeavesOutTransfersAndNullFlags) {
    TForm31 screen(f.app());
    screen.show();
    click(screen, "Kigyüjtés");
    // Only cash payments appear, in date order, with transfers and tickets whose flag is NULL left
    // out; a negative amount stays a row of its own.
    EXPECT_EQ(column(zq11(), "f_fizkelt"),
              (QStringList{"2025.03.05", "2025.05.10", "2025.05.12", "2025.07.03", "2025.09.01"}));
    EXPECT_EQ(column(zq11(), "v_kifiz1"), (QStringList{"56000", "3360", "-3360", "29120", "500"}));
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    EXPECT_EQ(f.ui.reports.last().templateFile, "FjLista10.frf");
    expectGolden(f.ui.reports.last(), "FjLista10.txt");

    // The per-product view also needs a new collection before it can print, and it prints with
    // FjLista11.frf instead of FjLista10.frf.
    screen.findChild<QCheckBox*>("perProduct")->click();
    EXPECT_FALSE(enabled(screen, "Nyomtatás"));
    click(screen, "Kigyüjtés");
    // The ticket without lines is a day with an empty product.
    EXPECT_EQ(column(zq11(), "s_megnevezes"),
              (QStringList{"Búza", "Kukorica", "Kukorica", "Búza", ""}));
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 2);
    EXPECT_EQ(f.ui.reports.last().templateFile, "FjLista11.frf");
    expectGolden(f.ui.reports.last(), "FjLista11.txt");
}

TEST_F(FurtherLists, StatisticsKeepsWrittenNamesApartAndAVoidedMonthEmpty) {
    TForm32 screen(f.app());
    screen.show();
    click(screen, "Kigyüjtés");
    ASSERT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join("|").toStdString();
    // Names are grouped exactly as written, so Búza and búza are separate rows, and Árpa comes
    // after both.
    EXPECT_EQ(column(zq11(), "s_megnevezes"),
              (QStringList{"Búza", "Búza", "Kukorica", "Napraforgó", "búza", "Árpa"}));
    EXPECT_EQ(column(zq11(), "v_atlar").at(2), "") << "Kukorica in May adds up to nothing";
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    const ReportJob& monthly = f.ui.reports.last();
    EXPECT_EQ(monthly.templateFile, "FjLista12.frf");
    EXPECT_EQ(monthly.variables.value("v_far").toString(), "103175");
    EXPECT_EQ(monthly.variables.value("v_var").toString(), "115556");
    expectGolden(monthly, "FjLista12.txt");

    // Year totals give one row per written name, five here, and print with FjLista13.frf.
    screen.findChild<QCheckBox*>("yearTotals")->click();
    click(screen, "Kigyüjtés");
    EXPECT_EQ(column(zq11(), "v_menny"), (QStringList{"1500", "0", "50", "200", "300"}));
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 2);
    EXPECT_EQ(f.ui.reports.last().templateFile, "FjLista13.frf");
    expectGolden(f.ui.reports.last(), "FjLista13.txt");
}

TEST_F(FurtherLists, ContractPrintsOnlyForAChosenProducer) {
    TForm33 screen(f.app());
    screen.show();
    // Printing before any producer is chosen produces no report.
    click(screen, "Nyomtatás");
    EXPECT_TRUE(f.ui.reports.isEmpty()) << "no producer chosen";
    pickProducer("3");
    click(screen, QStringLiteral("Őstermelő"));
    EXPECT_EQ(screen.chosenProducerCode(), "3");
    const std::pair<const char*, const char*> typed[] = {
        {"v_szam", "12/2025"}, {"v_hrsz", "0123/4"},
        {"v_ter", "2,5 ha"},   {"v_helyre", "2"},
        {"v_pal", "0,5"},      {"v_szmenny", "40"},
        {"v_femz", "120"},     {"v_tel", "+36 30 123 4567"},
        {"v_ev", "2025"},      {"v_that", "2025.10.31"}};
    for (const auto& [name, value] : typed) {
        screen.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromUtf8(value));
    }
    f.data().query("ZQ30").first();  // the list moved on since the choice
    // The contract uses the producer remembered when the choice was made, not the current row of
    // ZQ30.
    click(screen, "Nyomtatás");
    ASSERT_EQ(f.ui.reports.size(), 1);
    const ReportJob& job = f.ui.reports.first();
    EXPECT_EQ(job.templateFile, "FjSzerzodes.frf");
    EXPECT_FALSE(job.landscape);
    // Every typed field reaches the report unchanged, as a variable of the same name, and the page
    // is portrait.
    for (const auto& [name, value] : typed) {
        EXPECT_EQ(job.variables.value(QString::fromLatin1(name)).toString(),
                  QString::fromUtf8(value));
    }
    expectGolden(job, "FjSzerzodes.txt");
}

TEST_F(FurtherLists, TheMenuOpensEveryList) {
    MainWindow window(f.app());
    wireScreens(window, f.app());
    window.buyerChosen();
    const std::pair<const char*, const char*> entries[] = {
        {"Bevallás", "Bevallás lista"},      {"Listák", "Termékenkénti lista"},
        {"Listák", "Östermelönkénti lista"}, {"Listák", "Östermelö havi bontásban"},
        {"Listák", "Kp. napi lista"},        {"Listák", "Statisztika"},
        {"Segédlet", "Szerzödés"},
    };
    QStringList shown;
    for (const char* screen :
         {"TForm12", "TForm13", "TForm19", "TForm30", "TForm31", "TForm32", "TForm33"}) {
        // Each handler records the dialog's object name and rejects it, so only which screens
        // open, and in what order, is checked.
        f.ui.onModal[screen] = [&shown](QDialog& d) {
            shown << d.objectName();
            return int(QDialog::Rejected);
        };
    }
    for (const auto& [menu, item] : entries) {
        QAction* action = window.menuAction(QString::fromUtf8(menu), QString::fromUtf8(item));
        ASSERT_NE(action, nullptr) << item;
        // "Szerzödés" is hidden and disabled as delivered; a configuration may show it.
        action->setEnabled(true);
        action->trigger();
    }
    // Each menu entry opens its matching screen once, in the order the entries were triggered.
    EXPECT_EQ(shown, (QStringList{"TForm12", "TForm13", "TForm19", "TForm30", "TForm31", "TForm32",
                                  "TForm33"}));
    EXPECT_TRUE(f.ui.errors.isEmpty());
}

}  // namespace
