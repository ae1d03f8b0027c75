/*
 * Drives the producer list window TForm4 against a fixture database with a chosen buyer, checking
 * its grid columns and titles, the detail labels bound to the current row of query ZQ30, the
 * instruction line, search, sorting by title click, clipboard copying, deletion, opening of the
 * entry dialog and printing. Each test adds producers through helpers, opens the list as a shown
 * window and acts on widgets found by object name. The fixture's ui record collects messages,
 * errors, clipboard text and report jobs in place of real dialogs, and modal dialogs are answered
 * by callbacks registered in f.ui.onModal under the dialog's class name.
 */
#include "registers/producer_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "registers/producer_entry.h"
#include "registers_helpers.h"
#include "support/data_fixture.h"
#include "support/golden.h"
#include "ui/grid_binding.h"

namespace {

class ProducerList : public ::testing::Test {
protected:
    // Every test needs a buyer chosen before the list opens, since the list and its deletions work
    // on that buyer's data.
    ProducerList() { f.chooseBuyer(); }

    // Opens the list as the menu does, left open for the test to drive.
    std::unique_ptr<TForm4> openList() {
        // The window is shown before it is returned, so its opening work has already run when the
        // test reads the grid or the labels.
        auto list = std::make_unique<TForm4>(f.app());
        list->show();
        return list;
    }
    // The grid and its model are reached through the object name gridZQ30, which ties the view to
    // query ZQ30.
    QTableView* grid(TForm4& list) { return list.findChild<QTableView*>("gridZQ30"); }
    // Reads a column of the current row of ZQ30; the grid's current index and the detail labels
    // follow this same row.
    QString current(const char* column) { return f.data().query("ZQ30").text(column); }

    AppFixture f;
};

TEST_F(ProducerList, ShowsTheTitledColumnsTheDetailsAndTheInstructionLine) {
    addProducer(f, "1", "Kovács János", "KJ7273177", "NEBIH9922983695");
    f.ui.clipboard = "régi";
    auto list = openList();
    auto* model = qobject_cast<QueryModel*>(grid(*list)->model());
    ASSERT_NE(model, nullptr);
    // The model has 28 columns; only a sample of titles is checked, and column 25 must map to the
    // field O_IGSZAM1.
    ASSERT_EQ(model->columnCount(), 28);
    const std::pair<int, const char*> titles[] = {
        {0, "Kód"},        {1, "Név"}, {5, "Adóazonositó"},     {6, "Östermelöi"},
        {16, "Érv.kelte"}, {23, "ID"}, {25, "Nébih azonosító"}, {27, "Nébih családi gazd.szám"}};
    for (const auto& [column, title] : titles) {
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(title));
    }
    EXPECT_EQ(model->fieldOf(25), "O_IGSZAM1");
    EXPECT_EQ(list->orderLine(), "Sorrend: Oszlop megjelölés és klikk az oszlop fejlécre");
    EXPECT_EQ(list->findChild<QLabel*>("O_NEV")->text(), "Kovács János");
    EXPECT_EQ(list->findChild<QLabel*>("O_IGSZAM1")->text(), "NEBIH9922983695");
    EXPECT_EQ(list->findChild<QLabel*>("O_ERVKELT1")->text(), "2021.01.01");
    // The clipboard starts as "régi", so the empty result shows that opening the list actively
    // cleared it.
    EXPECT_EQ(f.ui.clipboard, "") << "showing the list empties the clipboard";
}

// A producer without a card carries the register's empty date: the panel shows no validity.
TEST_F(ProducerList, AProducerWithoutACardShowsNoValidity) {
    addProducer(f, "1", "Kovács János", "KJ7273177", "NEBIH9922983695");
    // A 1900-01-01 date stands for no card, so the validity label stays empty; after a real date
    // and a reload the label shows it as year.month.day.
    f.exec("UPDATE ostermelo SET o_ervkelt = DATE '1900-01-01'");
    auto list = openList();
    EXPECT_EQ(list->findChild<QLabel*>("O_ERVKELT")->text(), "");
    f.exec("UPDATE ostermelo SET o_ervkelt = DATE '2026-12-31'");
    // reload is static and takes the app, refreshing the list that is already open rather than
    // building a new one.
    TForm4::reload(f.app());
    EXPECT_EQ(list->findChild<QLabel*>("O_ERVKELT")->text(), "2026.12.31");
}

TEST_F(ProducerList, AnOldDatabaseGetsTheUpgradeHintInstead) {
    addProducer(f, "1", "Kovács János");
    // Dropping O_IGSZAM1 gives the table the shape of an older database; the list must show
    // exactly the upgrade hint and report no error.
    f.exec("ALTER TABLE ostermelo DROP O_IGSZAM1");
    auto list = openList();
    EXPECT_EQ(
        f.ui.messages,
        QStringList{"Frissítés. Menü->Segédlet->Nébih azon. felvétele menüpont végrehajtása!"});
    EXPECT_TRUE(f.ui.errors.isEmpty());
}

TEST_F(ProducerList, ReopensOnTheRememberedCodeByPrefix) {
    addProducer(f, "7", "Antal Béla");
    addProducer(f, "12", "Bodor Ágnes");
    addProducer(f, "31", "Cseh Tamás");
    // The remembered code matches by prefix: "3" finds code "31", which sits on row 2 because rows
    // are ordered by name.
    f.run().rememberedProducerCode = "3";
    auto list = openList();
    // In name order, not the codes' text order.
    EXPECT_EQ(columnTexts(f.data().query("ZQ30"), "O_NEV"),
              (QStringList{"Antal Béla", "Bodor Ágnes", "Cseh Tamás"}));
    EXPECT_EQ(current("O_NEV"), "Cseh Tamás");
    EXPECT_EQ(grid(*list)->currentIndex().row(), 2);
    f.run().rememberedProducerCode = "99";  // no match: the first row
    // Reloading with the unmatched remembered code "99" must not keep the old position; the list
    // falls back to its first row.
    TForm4::reload(f.app());
    EXPECT_EQ(current("O_NEV"), "Antal Béla");
}

TEST_F(ProducerList, SearchFollowsEveryKeyAndIgnoresCase) {
    addProducer(f, "1", "Abonyi Lajos");
    addProducer(f, "2", "Kalmár Péter");
    addProducer(f, "3", "Kovács Éva");
    addProducer(f, "4", "Lakatos Ilona");
    // The same row is renamed in three letter cases, and each must be found by the same lowercase
    // search, which shows case is ignored.
    for (const char* name : {"Kovács Éva", "kovács éva", "KOVÁCS ÉVA"}) {
        Query& rename = f.data().query("ZQ91");
        rename.setSql("UPDATE ostermelo SET o_nev = :p1 WHERE o_kod = '3'");
        rename.bindText("p1", QString::fromUtf8(name));
        rename.execSql();
        // Committed so the list's own query, opened next, sees the renamed row.
        f.data().commit();
        auto list = openList();
        auto* search = list->findChild<QLineEdit*>("searchName");
        ASSERT_NE(search, nullptr);
        // After "k" alone the first name-ordered match is "Kalmár Péter"; typing "o" moves the
        // cursor on to the renamed row, so the search runs on every key.
        QTest::keyClick(search, Qt::Key_K);
        EXPECT_EQ(current("O_NEV"), "Kalmár Péter") << name;
        QTest::keyClick(search, Qt::Key_O);
        EXPECT_EQ(search->text(), "ko");
        EXPECT_EQ(current("O_NEV"), QString::fromUtf8(name));
        EXPECT_EQ(list->orderLine(), "Sorrend: Oszlop megjelölés és klikk az oszlop fejlécre");
    }
}

TEST_F(ProducerList, TitleClickSortsByTheMarkedColumn) {
    addProducer(f, "1", "Cseh Tamás", "", "NEBIH0000000003");
    addProducer(f, "2", "Antal Béla", "", "NEBIH0000000002");
    addProducer(f, "3", "Bodor Ágnes", "", "NEBIH0000000001");
    auto list = openList();
    QTableView* view = grid(*list);
    QAbstractItemModel* model = view->model();

    // Sorting follows the column of the current cell, not the clicked section: here column 25, so
    // rows reorder by O_IGSZAM1 ascending and the cursor returns to row 0.
    view->setCurrentIndex(model->index(1, 25));          // a cell of "Nébih azonosító"
    Q_EMIT view->horizontalHeader()->sectionClicked(0);  // whichever title
    Query& q = f.data().query("ZQ30");
    EXPECT_EQ(columnTexts(q, "O_IGSZAM1"),
              (QStringList{"NEBIH0000000001", "NEBIH0000000002", "NEBIH0000000003"}));
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(model->index(0, 1).data().toString(), "Bodor Ágnes");
    EXPECT_EQ(model->index(2, 1).data().toString(), "Cseh Tamás");

    // Column 0 is the first statement column, and sorting by it orders the rows by O_KOD, putting
    // "Cseh Tamás" (code 1) first.
    view->setCurrentIndex(model->index(2, 0));  // "Kód", the first statement column
    Q_EMIT view->horizontalHeader()->sectionClicked(25);
    EXPECT_EQ(columnTexts(q, "O_KOD"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(model->index(0, 1).data().toString(), "Cseh Tamás");

    view->setCurrentIndex(model->index(0, 1));  // "Név"
    // Clicking section 3 while the current cell is in "Név" sorts by name: Antal (2), Bodor (3),
    // Cseh (1).
    Q_EMIT view->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(columnTexts(q, "O_KOD"), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(model->index(0, 1).data().toString(), "Antal Béla");
    EXPECT_EQ(list->orderLine(), "Sorrend: Oszlop megjelölés és klikk az oszlop fejlécre");
}

TEST_F(ProducerList, GridClicksCopyTheFelirIdentifier) {
    addProducer(f, "1", "Antal Béla", "AB1234567");
    addProducer(f, "2", "Bodor Ágnes", "");
    auto list = openList();
    QTableView* view = grid(*list);
    // Column 3 holds the felir identifier; a click copies it, and a double click on a producer
    // without one copies an empty string.
    view->setCurrentIndex(view->model()->index(0, 3));
    Q_EMIT view->clicked(view->currentIndex());
    EXPECT_EQ(f.ui.clipboard, "AB1234567");
    view->setCurrentIndex(view->model()->index(1, 3));
    Q_EMIT view->doubleClicked(view->currentIndex());
    EXPECT_EQ(f.ui.clipboard, "");
    // Leaving the grid or the navigator copies too.
    f.data().query("ZQ30").first();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(view, &out);
    EXPECT_EQ(f.ui.clipboard, "AB1234567");
    f.ui.clipboard.clear();
    // Focus leaving the navigator's next button copies the identifier in the same way as leaving
    // the grid.
    QApplication::sendEvent(list->findChild<QWidget*>("navigator")->findChild<QWidget*>("next"),
                            &out);
    EXPECT_EQ(f.ui.clipboard, "AB1234567");
}

// A producer named by any ticket stays; one named by none is deleted and committed at once.
TEST_F(ProducerList, DeleteIsRefusedForTheLastRowAndForProducersOnTickets) {
    addProducer(f, "1", "Antal Béla");
    {
        auto list = openList();
        // With only one producer the delete is refused with a message and the row count stays 1.
        button(list.get(), "Töröl")->click();
        EXPECT_EQ(f.ui.messages, QStringList{"Az utolsó őstermelősor nem törölhető ki."});
        EXPECT_EQ(f.scalar("SELECT count(*) FROM ostermelo"), "1");
    }
    addProducer(f, "2", "Bodor Ágnes");
    addProducer(f, "3", "Cseh Tamás");
    addProducer(f, "4", "Dobos Irén");
    // Producer 2 is on a printed ticket (f_prn 'I') and producer 3 on one not yet printed; they
    // are refused with different messages.
    f.exec(
        "INSERT INTO fjfej (f_bszam, f_akod, f_ostermkod, f_prn, f_tipus) "
        "VALUES ('20260001', '1', '2', 'I', '1')");
    f.exec(
        "INSERT INTO fjfej (f_bszam, f_akod, f_ostermkod, f_prn, f_tipus) "
        "VALUES ('20260002', '1', '3', ' ', '1')");
    f.ui.messages.clear();
    auto list = openList();
    Query& q = f.data().query("ZQ30");

    ASSERT_TRUE(q.locate("O_KOD", "2", false, false));
    button(list.get(), "Töröl")->click();
    EXPECT_EQ(f.ui.messages.last(), "Az őstermelő már szerepel a nyomtatott felvásárlási jegyen !");

    ASSERT_TRUE(q.locate("O_KOD", "3", false, false));  // only on a ticket not yet printed
    button(list.get(), "Töröl")->click();
    EXPECT_EQ(f.ui.messages.last(),
              "Az őstermelő szerepel felvásárlási jegyen, ezért nem törölhető!");
    EXPECT_EQ(f.scalar("SELECT count(*) FROM ostermelo"), "4");

    ASSERT_TRUE(q.locate("O_KOD", "4", false, false));
    // Producer 4 is named by no ticket, so it is deleted and the list is reloaded with 3 rows.
    button(list.get(), "Töröl")->click();
    EXPECT_EQ(f.ui.messages.last(), "Az őstermelő sor törlölve!");
    EXPECT_EQ(q.rowCount(), 3) << "the list is reloaded";
    EXPECT_EQ(list->orderLine(), "Sorrend: Oszlop megjelölés és klikk az oszlop fejlécre");
    // Rolling back after the deletion shows it was already committed: producer 4 stays gone and
    // the count stays 3.
    f.data().rollback();  // committed by the deletion itself
    EXPECT_EQ(f.scalar("SELECT count(*) FROM ostermelo WHERE o_kod = '4'"), "0");
    EXPECT_EQ(f.scalar("SELECT count(*) FROM ostermelo"), "3");
}

TEST_F(ProducerList, AFailedDeleteShowsItsNumberedMessage) {
    addProducer(f, "1", "Antal Béla");
    addProducer(f, "2", "Bodor Ágnes");
    // A trigger that raises an exception on every delete makes the deletion fail; the failure must
    // show its numbered message and leave both rows in the list.
    f.exec("CREATE EXCEPTION no_delete 'tilos'");
    f.exec(
        "CREATE TRIGGER keep_producers FOR ostermelo BEFORE DELETE AS BEGIN "
        "EXCEPTION no_delete; END");
    auto list = openList();
    button(list.get(), "Töröl")->click();
    EXPECT_EQ(f.ui.messages, QStringList{"Hiba41: östermelö DELETE törlésekor"});
    EXPECT_EQ(f.data().query("ZQ30").rowCount(), 2);
}

TEST_F(ProducerList, NewAndChangeOpenTheEntryInTheirModes) {
    addProducer(f, "1", "Antal Béla");
    addProducer(f, "2", "Bodor Ágnes");
    auto list = openList();
    QStringList seen;
    // The callback records the run's entry mode, the title and the code and name fields, then
    // rejects so nothing is saved; "Új" proposes code 3, the successor of codes 1 and 2, with an
    // empty name.
    f.ui.onModal["TForm5"] = [&](QDialog& d) {
        auto& entry = static_cast<TForm5&>(d);
        seen << f.run().producerEntryMode + '|' + entry.windowTitle() + '|' +
                    entry.field("O_KOD")->text() + '|' + entry.field("O_NEV")->text();
        return int(QDialog::Rejected);
    };
    button(list.get(), "Új")->click();
    f.data().query("ZQ30").locate("O_KOD", "2", false, false);
    button(list.get(), "Módosít")->click();
    // J and M (either case) on the focused "Módosít" do the same.
    f.data().query("ZQ30").first();
    // J and Shift+M on the focused change button open the entry in change mode as well, each on
    // the first row after first().
    QTest::keyClick(button(list.get(), "Módosít"), Qt::Key_J);
    QTest::keyClick(button(list.get(), "Módosít"), Qt::Key_M, Qt::ShiftModifier);
    EXPECT_EQ(seen, (QStringList{"Új őstermelő|Új őstermelő|3|",
                                 "Őstermelő módositás|Őstermelő módositás|2|Bodor Ágnes",
                                 "Őstermelő módositás|Őstermelő módositás|1|Antal Béla",
                                 "Őstermelő módositás|Őstermelő módositás|1|Antal Béla"}));
    EXPECT_TRUE(f.ui.errors.isEmpty());
}

TEST_F(ProducerList, PrintHandsTheRegisterTemplateLandscapeWithBuyerAndProducers) {
    // Producers are added out of name order and with full address data, so the printout's row
    // order and the fitting of every text are both tested.
    f.exec("UPDATE atvevo SET v_jelleg = 'út', v_hazszam = '48.' WHERE v_akod = '1'");
    addProducer(f, "2", "Bodor Ágnes", "BA7654321", "NEBIH0000000001");
    addProducer(f, "1", "Antal Béla", "AB1234567");
    f.exec(
        "UPDATE ostermelo SET o_irszam = '6000', o_helysegnev = 'Kecskemét', o_utca = 'Fő', "
        "o_jelleg = 'utca', o_hazszam = '1.', o_szulhely = 'Szeged', o_szulnev = o_nev, "
        "o_anyja = 'Nagy Éva', o_taj = '405576160', o_csgazd1 = 'OCSG-12345678'");
    // A long name and every address part: nothing of them may be left off the paper.
    addProducer(f, "3", "Szentgyörgyváriné Kovács-Nagy Erzsébet Margit", "", "NEBIH0000000002");
    f.exec(
        "UPDATE ostermelo SET o_irszam = '1025', o_helysegnev = 'Budapest', "
        "o_kerulet = 'II. kerület', o_utca = 'Szépvölgyi', o_jelleg = 'út', o_hazszam = '12/B', "
        "o_epulet = 'C ép.', o_lepcso = '2. lh.', o_szint = '4. em.', o_ajto = '12.', "
        "o_szulhely = 'Pécs', o_szulnev = 'Kovács-Nagy Erzsébet Margit', o_anyja = 'Tóth Ilona' "
        "WHERE o_kod = '3'");
    installTemplate(f, "FjLista2.frf");
    auto list = openList();
    button(list.get(), "Nyomtat")->click();
    ASSERT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join('\n').toStdString();
    ASSERT_EQ(f.ui.reports.size(), 1);
    const ReportJob& job = f.ui.reports.first();
    EXPECT_EQ(job.templateFile, "FjLista2.frf");
    EXPECT_TRUE(job.landscape);
    EXPECT_TRUE(job.printButton);
    // cutOffTexts must find no text that was cut off anywhere in the report.
    EXPECT_EQ(cutOffTexts(job), QStringList());
    // The printed list must follow the query's order, by o_nev and then o_szido.
    EXPECT_EQ(columnTexts(f.data().query("ZQ30"), "O_KOD"),
              firstColumnOf(f.data(), "SELECT o_kod FROM ostermelo ORDER BY o_nev, o_szido"));
    // The page texts, joined with form feeds, are compared with the stored golden file.
    expectGolden(job.pageTexts.join("\f\n"), "registers/golden/FjLista2.txt");
}

}  // namespace
