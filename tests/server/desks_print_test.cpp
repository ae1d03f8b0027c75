// Two desks on one database, each case run as two attachments of the embedded engine and through
// the private server: desk A prints an original from its list while desk B holds, changes or
// deletes the ticket or its producer. An original is made only from the ticket as stored, read
// under the locks its mark is written with; a refusal prints nothing and writes nothing, and no
// action leaves a lock behind. A producer named by a ticket is never deleted.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "../tickets/ticket_test_support.h"
#include "registers/producer_list.h"
#include "support/app_fixture.h"
#include "support/firebird_server.h"
#include "support/scoped_environment.h"
#include "tickets/ticket_list.h"
#include "two_desks.h"

using namespace tickets_test;

namespace {

class DesksPrint : public TwoDesks {
protected:
    void prepareDesk(AppFixture& desk) override {
        QFile::copy(repoDbFolder() + "/FjLista7.frf", desk.folder() + "/FjLista7.frf");
    }
    QString value(const QString& sql) { return a->scalar(sql); }
};

// "Nyomtat" on the desk's list, read now and positioned on `number`; the paper, if one was made.
std::optional<ReportJob> print(AppFixture& desk, TForm8& list, const QString& number) {
    TForm8::openList(desk.app());
    EXPECT_TRUE(desk.data().query("ZQ10").locate("f_bszam", number, false, false));
    const auto before = desk.ui.reports.size();
    desk.ui.messages.clear();
    button(list, "Nyomtat")->click();
    if (desk.ui.reports.size() == before) return std::nullopt;
    return desk.ui.reports.last();
}

// A paper's text without its copy mark, blanks run together.
QString paperText(const ReportJob& job) {
    return job.pageTexts.join('\f')
        .remove(QStringLiteral("MÁSOLATI PÉLDÁNY"))
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Neither the ticket's header nor its producer's row is held by anyone: desk B locks both.
void expectNothingLocked(AppFixture& desk, const QString& number, const QString& producer) {
    Database& db = desk.data().database();
    EXPECT_NO_THROW(db.firstValue("SELECT f_bszam FROM fjfej WHERE f_bszam = ? WITH LOCK",
                                  {Value::text(number)}));
    EXPECT_NO_THROW(db.firstValue("SELECT o_kod FROM ostermelo WHERE o_kod = ? WITH LOCK",
                                  {Value::text(producer)}));
    db.rollback();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(DesksPrint, DesksPrint, ::testing::Values(Where::Embedded, Where::Server),
                         whereName);

// Desk B's step comes after desk A's list was read and before A's "Nyomtat". A step B holds
// uncommitted is committed or rolled back after A's first attempt; A then reads its list again
// and prints. Afterwards the ticket is printed once, its paper equals a copy desk B makes from
// the stored ticket, its producer exists, and nothing is left locked.
TEST_P(DesksPrint, AnOriginalStatesTheStoredTicket) {
    a->exec("UPDATE fjfej SET f_prn = ' ' WHERE f_bszam BETWEEN '20260001' AND '20260008'");
    enum class Then { Nothing, Commit, Rollback };
    const struct {
        const char* name;
        const char* ticket;
        const char* otherDesk;  // run by desk B, %1 the ticket, %2 its producer
        Then then;              // what desk B does with its step after A's first attempt
        const char* refusal;    // A's first attempt; empty: it prints
        const char* stored;     // a SELECT on the ticket (%1) whose value the paper must show
    } cases[] = {
        {"B saves a change meanwhile", "20260001",
         "UPDATE fjfej SET f_megj = 'B asztal' WHERE f_bszam = '%1'", Then::Commit,
         "Hiba84: A(z) 20260001 felvásárlási jegyen most egy másik gépen dolgoznak, ezért nem "
         "nyomtatható. Próbálja újra később!",
         "SELECT f_megj FROM fjfej WHERE f_bszam = '%1'"},
        {"B changed producer, payment mode and quantity", "20260002",
         "UPDATE fjfej SET f_ostermkod = '16', f_utal = 'x' WHERE f_bszam = '%1'; UPDATE fjsor SET "
         "s_brutto = 100 WHERE s_bszam = '%1'",
         Then::Nothing,
         "Hiba83: A(z) 20260002 felvásárlási jegyet időközben egy másik gépen módosították!",
         "SELECT o_nev FROM fjfej JOIN ostermelo ON o_kod = f_ostermkod WHERE f_bszam = '%1'"},
        {"B changed a line only", "20260003", "UPDATE fjsor SET s_brutto = 77 WHERE s_bszam = '%1'",
         Then::Nothing, "",
         "SELECT CAST(MAX(s_brutto) AS INTEGER) FROM fjsor WHERE s_bszam = '%1'"},
        {"B is deleting the producer", "20260004", "DELETE FROM ostermelo WHERE o_kod = '%2'",
         Then::Rollback,
         "Hiba86: A(z) 20260004 felvásárlási jegy őstermelőjét (%2) most egy másik gépen törlik, "
         "ezért a jegy nem nyomtatható!",
         "SELECT o_nev FROM fjfej JOIN ostermelo ON o_kod = f_ostermkod WHERE f_bszam = '%1'"},
    };
    TForm8 listA(a->app());
    listA.show();
    TForm8 listB(b->app());
    listB.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::fromLatin1(c.ticket);
        TForm8::openList(a->app());
        ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", number, false, false));
        const QString producer = a->data().query("ZQ10").text("f_ostermkod");

        Database& other = b->data().database();
        for (const QString& statement : QString::fromUtf8(c.otherDesk).split("; "))
            other.execute(QString(statement).replace("%1", number).replace("%2", producer), {});
        if (c.then == Then::Nothing) other.commit();

        a->ui.messages.clear();
        a->ui.reports.clear();
        const QString refusal = QString::fromUtf8(c.refusal).replace("%2", producer);
        button(listA, "Nyomtat")->click();
        if (!refusal.isEmpty()) {
            EXPECT_EQ(a->ui.messages, QStringList{refusal});
            EXPECT_TRUE(a->ui.reports.isEmpty());
            EXPECT_EQ(
                value(QStringLiteral("SELECT f_prn FROM fjfej WHERE f_bszam = '%1'").arg(number)),
                " ");
            if (c.then == Then::Commit) other.commit();
            if (c.then == Then::Rollback) other.rollback();
            const auto paper = print(*a, listA, number);
            ASSERT_TRUE(paper) << a->ui.messages.join('|').toStdString();
        } else {
            EXPECT_EQ(a->ui.messages, QStringList());
            ASSERT_EQ(a->ui.reports.size(), 1);
        }
        const ReportJob original = a->ui.reports.last();
        EXPECT_EQ(original.variables.value("v_masolat").toString(), " ");
        EXPECT_EQ(value(QStringLiteral("SELECT f_prn FROM fjfej WHERE f_bszam = '%1'").arg(number)),
                  "I");
        EXPECT_EQ(
            value(QStringLiteral("SELECT count(*) FROM fjfej JOIN ostermelo ON o_kod = f_ostermkod "
                                 "WHERE f_bszam = '%1'")
                      .arg(number)),
            "1");
        EXPECT_TRUE(paperText(original).contains(value(QString::fromLatin1(c.stored).arg(number))))
            << value(QString::fromLatin1(c.stored).arg(number)).toStdString();

        expectNothingLocked(
            *b, number,
            value(
                QStringLiteral("SELECT f_ostermkod FROM fjfej WHERE f_bszam = '%1'").arg(number)));
        const auto copy = print(*b, listB, number);
        ASSERT_TRUE(copy) << b->ui.messages.join('|').toStdString();
        EXPECT_EQ(copy->variables.value("v_masolat").toString(), "MÁSOLATI PÉLDÁNY");
        QVariantMap stated = copy->variables;
        stated.remove("v_masolat");
        QVariantMap printed = original.variables;
        printed.remove("v_masolat");
        EXPECT_EQ(printed, stated);
        EXPECT_EQ(paperText(original), paperText(*copy));
    }
}

// A ticket or producer gone before the mark: nothing is printed or written, and a copy of a
// printed ticket is still made from the stored ticket.
TEST_P(DesksPrint, NoOriginalOfATicketWhoseProducerOrItselfIsGone) {
    a->exec("UPDATE fjfej SET f_prn = ' ' WHERE f_bszam IN ('20260005', '20260006')");
    TForm8 list(a->app());
    list.show();
    TForm8::openList(a->app());
    ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", "20260005", false, false));
    const QString producer = a->data().query("ZQ10").text("f_ostermkod");
    b->exec(QStringLiteral("DELETE FROM ostermelo WHERE o_kod = '%1'").arg(producer));
    a->ui.messages.clear();
    button(list, "Nyomtat")->click();
    EXPECT_EQ(
        a->ui.messages,
        QStringList{QStringLiteral("Hiba85: A(z) 20260005 felvásárlási jegy őstermelőjét (%1) "
                                   "időközben törölték, ezért a jegy nem nyomtatható!")
                        .arg(producer)});
    EXPECT_TRUE(a->ui.reports.isEmpty());
    EXPECT_EQ(value("SELECT f_prn FROM fjfej WHERE f_bszam = '20260005'"), " ");

    TForm8::openList(a->app());
    ASSERT_TRUE(a->data().query("ZQ10").locate("f_bszam", "20260006", false, false));
    b->exec("DELETE FROM fjsor WHERE s_bszam = '20260006'");
    b->exec("DELETE FROM fjfej WHERE f_bszam = '20260006'");
    a->ui.messages.clear();
    button(list, "Nyomtat")->click();
    EXPECT_EQ(a->ui.messages,
              QStringList{"Hiba83: A(z) 20260006 felvásárlási jegyet időközben törölték!"});
    EXPECT_TRUE(a->ui.reports.isEmpty());

    const auto copy = print(*a, list, "20260010");  // printed in the demo data
    ASSERT_TRUE(copy) << a->ui.messages.join('|').toStdString();
    EXPECT_EQ(copy->variables.value("v_masolat").toString(), "MÁSOLATI PÉLDÁNY");
    EXPECT_EQ(value("SELECT count(*) FROM fjfej WHERE f_bszam = '20260006'"), "0");
}

// Desk B deletes producers from its list while desk A works: one named by a ticket, printed or
// not, stays; one whose row desk A holds (a ticket naming it being saved or printed) stays; one
// named by no ticket goes at once, with nothing left waiting or locked.
TEST_P(DesksPrint, AProducerNamedByATicketIsNeverDeleted) {
    a->exec("UPDATE fjfej SET f_prn = ' ' WHERE f_bszam = '20260009'");
    a->exec("INSERT INTO ostermelo (o_kod, o_nev) VALUES ('901', 'Jegy nélküli')");
    a->exec("INSERT INTO ostermelo (o_kod, o_nev) VALUES ('902', 'Éppen rögzített')");
    const struct {
        const char* code;
        bool heldByA;
        const char* message;
        const char* left;
    } cases[] = {
        {"16", false, "Az őstermelő szerepel felvásárlási jegyen, ezért nem törölhető!", "1"},
        {"1", false, "Az őstermelő már szerepel a nyomtatott felvásárlási jegyen !", "1"},
        {"902", true,
         "Hiba43: A(z) 902 kódú őstermelőn most egy másik gépen dolgoznak, ezért nem törölhető. "
         "Próbálja újra később!",
         "1"},
        {"901", false, "Az őstermelő sor törlölve!", "0"},
    };
    TForm4 list(b->app());
    list.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Database& held = a->data().database();
        if (c.heldByA) {
            ASSERT_TRUE(held.firstValue("SELECT o_kod FROM ostermelo WHERE o_kod = ? WITH LOCK",
                                        {Value::text(QString::fromLatin1(c.code))})
                            .asText() == c.code);
        }
        ASSERT_TRUE(b->data().query("ZQ30").locate("O_KOD", c.code, false, false));
        b->ui.messages.clear();
        button(list, "Töröl")->click();
        EXPECT_EQ(b->ui.messages, QStringList{QString::fromUtf8(c.message)});
        if (c.heldByA) held.rollback();
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ostermelo WHERE o_kod = '%1'")
                            .arg(QLatin1String(c.code))),
                  c.left);
        EXPECT_NO_THROW(held.firstValue("SELECT o_kod FROM ostermelo WHERE o_kod = ? WITH LOCK",
                                        {Value::text(QString::fromLatin1(c.code))}));
        held.rollback();
    }

    // The unprinted ticket whose producer stayed prints as an original naming it.
    TForm8 tickets(a->app());
    tickets.show();
    const auto paper = print(*a, tickets, "20260009");
    ASSERT_TRUE(paper) << a->ui.messages.join('|').toStdString();
    EXPECT_TRUE(paper->pageTexts.join('\n').contains("Mészáros Judit"));
    EXPECT_EQ(value("SELECT f_prn FROM fjfej WHERE f_bszam = '20260009'"), "I");
}
