// Two desks on one database, each case run twice: as two attachments of the embedded engine and
// through the private server. What a save relies on is read again where it is written: a ticket
// voided, printed, changed or deleted by the other desk meanwhile, a year opening after the other
// desk's first ticket, an audit staging of the other desk, a row key the other desk inserted, a
// backup the other desk is writing. Each refusal keeps the input and writes nothing.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "../tickets/ticket_test_support.h"
#include "data/clock.h"
#include "exchange/audit_xml_screen.h"
#include "maintenance/backup.h"
#include "maintenance/server_backup.h"
#include "maintenance/table_editor.h"
#include "support/app_fixture.h"
#include "support/firebird_server.h"
#include "support/scoped_environment.h"
#include "tickets/ticket_entry.h"
#include "tickets/ticket_list.h"
#include "tickets/voiding.h"
#include "tickets/year_opening.h"
#include "two_desks.h"

using namespace tickets_test;

namespace {

class Desks : public TwoDesks {
protected:
    // The first value of a SELECT, as desk A reads it now.
    QString value(const QString& sql) { return a->scalar(sql); }
    int count(const QString& sql) { return value(sql).toInt(); }
};

// Voids `number` on `desk` through the voiding screen; the voiding's number.
QString voidOn(AppFixture& desk, const QString& number) {
    TForm8::openList(desk.app());
    desk.data().query("ZQ10").locate("f_bszam", number, false, false);
    desk.run().voidNumber = number;
    TForm39 screen(desk.app());
    screen.show();
    screen.dateField()->setText("2026.12.01");
    button(screen, "OK")->click();
    EXPECT_FALSE(screen.isVisible()) << desk.ui.messages.join('|').toStdString();
    return screen.newNumber();
}

const QString voidingsOf =
    QStringLiteral("SELECT count(*) FROM fjfej WHERE f_tipus = '4' AND f_ervenyt = '%1'");
// The ticket and its voidings together: 0 once voided.
const QString netOf = QStringLiteral(
    "SELECT CAST(SUM(f_sumvar) AS INTEGER) FROM fjfej WHERE f_bszam = '%1' OR (f_tipus = '4' AND "
    "f_ervenyt = '%1')");

}  // namespace

INSTANTIATE_TEST_SUITE_P(Desks, Desks, ::testing::Values(Where::Embedded, Where::Server),
                         whereName);

// Desk A's voiding screen is open when desk B voids the same ticket: A's save is refused, its date
// stays, and the ticket keeps exactly one voiding. A's list still showing the ticket unvoided does
// not open a second voiding either.
TEST_P(Desks, ATicketIsVoidedOnce) {
    const QString ticket = "20260001";
    const int documents = count("SELECT count(*) FROM fjfej");
    TForm8::openList(a->app());
    ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", ticket, false, false));
    a->run().voidNumber = ticket;
    TForm39 voiding(a->app());
    voiding.show();
    voiding.dateField()->setText("2026.12.02");

    voidOn(*b, ticket);
    EXPECT_EQ(count(voidingsOf.arg(ticket)), 1);
    a->ui.messages.clear();
    button(voiding, "OK")->click();
    EXPECT_EQ(
        a->ui.messages,
        QStringList{"Hiba390: A(z) 20260001 felvásárlási jegyet időközben érvénytelenítették!"});
    EXPECT_TRUE(voiding.isVisible());
    EXPECT_EQ(voiding.dateField()->text(), "2026.12.02");
    EXPECT_EQ(count(voidingsOf.arg(ticket)), 1);
    EXPECT_EQ(value(netOf.arg(ticket)), "0");
    EXPECT_EQ(count("SELECT count(*) FROM fjfej"), documents + 1);
    voiding.reject();

    // A voiding screen opened on the ticket as it stands now, already voided: refused as well.
    TForm8::openList(a->app());
    ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", ticket, false, false));
    TForm39 again(a->app());
    again.show();
    again.dateField()->setText("2026.12.02");
    a->ui.messages.clear();
    button(again, "OK")->click();
    EXPECT_EQ(
        a->ui.messages,
        QStringList{"Hiba390: A(z) 20260001 felvásárlási jegyet időközben érvénytelenítették!"});
    EXPECT_EQ(count(voidingsOf.arg(ticket)), 1);
    again.reject();

    // The list read before B's voiding: "Érvénytelenit" reads the ticket again.
    const QString second = "20260002";
    TForm8 list(a->app());
    list.show();
    ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", second, false, false));
    voidOn(*b, second);
    int opened = 0;
    a->ui.onModal["TForm39"] = [&opened](QDialog&) { return ++opened, int(QDialog::Rejected); };
    a->ui.messages.clear();
    button(list, "Érvénytelenit")->click();
    EXPECT_EQ(a->ui.messages, QStringList{"Már érvénytelenítve van!"});
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(count(voidingsOf.arg(second)), 1);
    EXPECT_EQ(value(netOf.arg(second)), "0");
}

// Desk A changes a saved ticket while desk B prints, voids, changes or deletes it: A's save is
// refused with what B did, A's input stays, and the ticket stays as B left it.
TEST_P(Desks, AChangeIsNotSavedOverAnotherDesksWrite) {
    a->exec("UPDATE fjfej SET f_prn = ' ' WHERE f_bszam BETWEEN '20260001' AND '20260004'");
    const struct {
        const char* ticket;
        const char* otherDesk;
        const char* message;
    } cases[] = {
        {"20260001", "UPDATE fjfej SET f_prn = 'I' WHERE f_bszam = '%1'",
         "Hiba97: A(z) 20260001 felvásárlási jegyet időközben kinyomtatták!"},
        {"20260002", "UPDATE fjfej SET f_prn = 'I', f_ervenyt = '20269999' WHERE f_bszam = '%1'",
         "Hiba98: A(z) 20260002 felvásárlási jegyet időközben érvénytelenítették!"},
        {"20260003", "UPDATE fjfej SET f_megj = 'B asztal' WHERE f_bszam = '%1'",
         "Hiba99: A(z) 20260003 felvásárlási jegyet időközben egy másik gépen módosították!"},
        {"20260004", "DELETE FROM fjfej WHERE f_bszam = '%1'",
         "Hiba90: A(z) 20260004 felvásárlási jegyet időközben törölték!"},
    };
    const QString header = QStringLiteral(
        "SELECT f_megj || '|' || COALESCE(f_prn, '') || '|' || COALESCE(f_ervenyt, '') FROM "
        "fjfej WHERE f_bszam = '%1'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticket);
        TForm8::openList(a->app());
        ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", c.ticket, false, false));
        a->run().ticketEntryMode = "Felvásárlási jegy módositás";
        TForm9 entry(a->app());
        entry.fill();
        entry.show();
        entry.field("F_MEGJ")->setText("A asztal");

        b->exec(QString::fromLatin1(c.otherDesk).arg(c.ticket));
        const QString before = value(QString(header).arg(c.ticket));
        const int documents = count("SELECT count(*) FROM fjfej");
        a->ui.messages.clear();
        button(entry, "OK")->click();
        EXPECT_EQ(a->ui.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(entry.isVisible());
        EXPECT_EQ(entry.field("F_MEGJ")->text(), "A asztal");
        EXPECT_EQ(value(QString(header).arg(c.ticket)), before);
        EXPECT_EQ(count("SELECT count(*) FROM fjfej"), documents);
        button(entry, "Mégsem")->click();
    }
}

// The lines of a saved ticket that desk B printed meanwhile: desk A can neither delete nor change
// one of them.
TEST_P(Desks, LinesOfATicketPrintedMeanwhileStay) {
    const QString ticket = "20260009";  // not printed
    TForm8::openList(a->app());
    ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", ticket, false, false));
    a->run().ticketEntryMode = "Felvásárlási jegy módositás";
    TForm9 entry(a->app());
    entry.fill();
    entry.show();
    b->exec("UPDATE fjfej SET f_prn = 'I' WHERE f_bszam = '20260009'");
    const QString lines = QStringLiteral(
        "SELECT count(*) || ':' || CAST(SUM(s_brutto) AS INTEGER) FROM fjsor WHERE s_bszam = "
        "'20260009'");
    const QString before = value(lines);

    a->ui.messages.clear();
    button(entry, "Töröl")->click();
    EXPECT_EQ(a->ui.messages,
              QStringList{"Hiba97: A(z) 20260009 felvásárlási jegyet időközben kinyomtatták!"});
    EXPECT_EQ(value(lines), before);

    QString typed;
    a->ui.onModal["TForm10"] = [&typed](QDialog& d) {
        edit(d, "S_BRUTTO")->setText("7");
        button(d, "OK")->click();
        typed = edit(d, "S_BRUTTO")->text();
        EXPECT_TRUE(d.isVisible());
        return d.result();
    };
    a->ui.messages.clear();
    button(entry, "Módosít")->click();
    EXPECT_EQ(a->ui.messages,
              QStringList{"Hiba106: A(z) 20260009 felvásárlási jegyet időközben kinyomtatták!"});
    EXPECT_EQ(typed, "7");
    EXPECT_EQ(value(lines), before);
    button(entry, "Mégsem")->click();
}

// "Nyomtat" on a ticket desk B printed or voided since desk A's list was read: no mark over B's,
// nothing printed as an original.
TEST_P(Desks, PrintMarksOnlyATicketStillUnprinted) {
    a->exec("UPDATE fjfej SET f_prn = ' ' WHERE f_bszam = '20260008'");
    const struct {
        const char* ticket;
        const char* otherDesk;
        const char* message;
    } cases[] = {
        {"20260008", "UPDATE fjfej SET f_prn = 'I' WHERE f_bszam = '%1'",
         "Hiba83: A(z) 20260008 felvásárlási jegyet időközben kinyomtatták!"},
        {"20260009", "UPDATE fjfej SET f_prn = 'I', f_ervenyt = '20269999' WHERE f_bszam = '%1'",
         "Hiba83: A(z) 20260009 felvásárlási jegyet időközben érvénytelenítették!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticket);
        TForm8 list(a->app());
        list.show();
        ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", c.ticket, false, false));
        b->exec(QString::fromLatin1(c.otherDesk).arg(c.ticket));
        a->ui.messages.clear();
        a->ui.reports.clear();
        button(list, "Nyomtat")->click();
        EXPECT_EQ(a->ui.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(a->ui.reports.isEmpty());
    }
}

// Year opening of a buyer without tickets while desk B saves that buyer's first ticket: refused
// under the numbering row's lock. Saved, it is committed at once, so desk B's next ticket is not
// stopped by a locked numbering row.
TEST_P(Desks, YearOpeningChecksAgainAndHoldsNothing) {
    a->exec("INSERT INTO atvevo (v_akod, v_neve, v_utca) VALUES ('3', 'Harmadik', 'Fő')");
    a->exec("INSERT INTO sorszam (a_fjbszam, a_akod) VALUES ('40260000', '3')");
    a->chooseBuyer("3");
    TForm38 screen(a->app());
    screen.show();
    ASSERT_TRUE(screen.saveButton()->isVisibleTo(&screen));
    const QString number = "SELECT a_fjbszam FROM sorszam WHERE a_akod = '3'";

    b->exec(
        "INSERT INTO fjfej (f_bszam, f_akod, f_ostermkod, f_kelt, f_tipus) VALUES ('40260001', "
        "'3', '1', DATE '2026-03-01', '1')");
    screen.newNumberField()->setText("40260100");
    a->ui.messages.clear();
    screen.saveButton()->click();
    EXPECT_EQ(
        a->ui.messages,
        QStringList{"Hiba383: Időközben felvásárlási jegy készült! A sorszám nem módositható."});
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.newNumberField()->text(), "40260100");
    EXPECT_EQ(b->scalar(number), "40260000");

    b->exec("DELETE FROM fjfej WHERE f_bszam = '40260001'");
    a->ui.messages.clear();
    screen.saveButton()->click();
    EXPECT_EQ(a->ui.messages, QStringList());
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(b->scalar(number), "40260100");
    Database& other = b->data().database();
    EXPECT_NO_THROW(
        other.execute("UPDATE sorszam SET a_fjbszam = a_fjbszam WHERE a_akod = '3'", {}));
    other.rollback();
}

// A row posted in the raw table editor is found by its own key, not by the largest key, which may
// be a row of desk B.
TEST_P(Desks, TheTableEditorFindsItsOwnNewRow) {
    TForm22 screen(a->app());
    screen.show();
    a->ui.onModal["TPasswordDlg"] = [](QDialog& d) {
        d.findChild<QLineEdit*>("Password")->setText("581926047");
        button(d, "OK")->click();
        return d.result();
    };
    button(screen, "Szerkeszt")->click();
    auto* grid = screen.findChild<QTableView*>("DBGrid4");
    QAbstractItemModel* model = grid->model();
    const auto press = [&screen](const char* name) {
        screen.findChild<QWidget*>("DBNavigator4")->findChild<QToolButton*>(name)->click();
    };
    int code = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "T_KOD") code = c;
    ASSERT_GE(code, 0);

    b->exec("INSERT INTO termek (id_termek, t_kod) VALUES (9000, 'B9')");
    press("insert");
    const int row = model->rowCount() - 1;
    ASSERT_TRUE(model->setData(model->index(row, code), "A1", Qt::EditRole));
    press("post");
    EXPECT_EQ(a->ui.errors, QStringList());
    EXPECT_EQ(model->data(grid->currentIndex().siblingAtColumn(code)).toString(), "A1");
    EXPECT_EQ(count("SELECT count(*) FROM termek WHERE t_kod IN ('A1', 'B9')"), 2);
}

// Both desks collect the audit XML, for two buyers: desk A's export holds exactly its own buyer's
// documents of its range; after a change of the range it asks for a new collection.
TEST_P(Desks, AnAuditExportHoldsItsOwnCollection) {
    setClockForTests(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
    b->chooseBuyer("2");
    const auto open = [](AppFixture& desk) {
        auto screen = std::make_unique<TForm40>(desk.app());
        screen->show();
        screen->findChild<QDateEdit*>("fromDate")->setDate(QDate(2026, 1, 1));
        screen->findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 12, 31));
        screen->findChild<QLineEdit*>("exportPath")->setText(desk.folder() + "/szamlak.xml");
        return screen;
    };
    auto first = open(*a);
    auto second = open(*b);
    first->collectButton()->click();
    second->collectButton()->click();
    EXPECT_EQ(a->scalar("SELECT count(*) FROM navfej"), "13");
    EXPECT_EQ(b->scalar("SELECT count(*) FROM navfej"), "2");

    a->ui.messages.clear();
    first->exportButton()->click();
    ASSERT_FALSE(a->ui.messages.isEmpty());
    EXPECT_TRUE(a->ui.messages[0].startsWith("3.Az \"EXPORT\" vége."))
        << a->ui.messages[0].toStdString();
    QFile file(a->folder() + "/szamlak.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_EQ(xml.count("<szamla>"), 13);
    EXPECT_EQ(xml.count("<szlasorszam>2026"), 13);
    EXPECT_FALSE(xml.contains("<szlasorszam>3026"));

    first->findChild<QDateEdit*>("toDate")->setDate(QDate(2026, 6, 30));
    QFile::remove(a->folder() + "/szamlak.xml");
    a->ui.messages.clear();
    first->exportButton()->click();
    EXPECT_EQ(a->ui.messages,
              QStringList{"Hiba404: A kigyűjtés óta megváltozott az átvevő vagy az időszak! "
                          "Előbb a kigyűjtés kell."});
    EXPECT_FALSE(QFile::exists(a->folder() + "/szamlak.xml"));
    setClockForTests({});
}

// A backup into a folder where desk B is writing the same minute's backup: refused, B's part
// untouched, no backup under the name.
TEST_P(Desks, ABackupNeverTakesOverAnotherDesksPart) {
    QTemporaryDir folder;
    const QString target = folder.filePath(GetParam() == Where::Server ? "2026_12_31_10_00.FBK"
                                                                       : "2026_12_31_10_00.FDB");
    QFile part(target + ".part");
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("a másik gép mentése");
    part.close();
    const BackupOutcome outcome =
        GetParam() == Where::Server
            ? backupFromServer(shared, FirebirdServer::user, FirebirdServer::password, target)
            : backupDatabase(shared, target);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.message.startsWith("Hiba350: Ebbe a mentésbe most egy másik gép ment"))
        << outcome.message.toStdString();
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(part.readAll()), "a másik gép mentése");
    EXPECT_FALSE(QFile::exists(target));
}
