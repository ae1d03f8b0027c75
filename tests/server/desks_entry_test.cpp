// Two desks on one database changing one saved ticket, each case run as two attachments of the
// embedded engine and through the private server. Desk A works in its ticket entry while desk B
// prints the ticket, changes or deletes its lines or deletes its producer. Whatever A's step was
// (a line written, a refusal, "OK", "Mégsem", Escape, the window closed), when it ends A holds no
// lock, B can write the ticket at once, the committed ticket adds up to its lines and nothing
// either desk saved is lost, also after A commits whatever it might still have open.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../tickets/ticket_test_support.h"
#include "data/value.h"
#include "support/app_fixture.h"
#include "support/firebird_server.h"
#include "support/scoped_environment.h"
#include "tickets/ticket_amounts.h"
#include "tickets/ticket_entry.h"
#include "tickets/ticket_list.h"
#include "two_desks.h"

using namespace tickets_test;

namespace {

// What desk A does in its entry, opened in change mode on the ticket.
enum class First { None, ChangeLine, AddLine, DeleteLine, Ok, Cancel, Escape, CloseWindow };
// What desk B does to the same ticket.
enum class Second { None, Print, ChangeTariffNumber, DeleteLine, DeleteProducer };

const QString changeMode = QStringLiteral("Felvásárlási jegy módositás");

class EntryDesks : public TwoDesks {
protected:
    // A copy of the demo ticket `source` under a number of its own, unprinted, its note
    // "Eredeti".
    QString copyTicket(const QString& source, int n) {
        const QString number = QString::number(20260500 + n);
        a->exec(QStringLiteral(
                    "INSERT INTO fjfej (f_bszam, f_ostermkod, f_kelt, f_felvkelt, f_fizkelt, "
                    "f_utal, f_prn, f_szja, f_jarulszaz, f_levonas, f_megj, f_nyilatk, f_akod, "
                    "f_muvktg, f_tipus, f_sumvar) SELECT '%1', f_ostermkod, f_kelt, f_felvkelt, "
                    "f_fizkelt, f_utal, ' ', f_szja, f_jarulszaz, f_levonas, 'Eredeti', f_nyilatk, "
                    "f_akod, f_muvktg, f_tipus, f_sumvar FROM fjfej WHERE f_bszam = '%2'")
                    .arg(number, source));
        a->exec(QStringLiteral("INSERT INTO fjsor (s_bszam, s_termekkod, s_megnevezes, s_vtsz, "
                               "s_levonszaz, s_brutto, s_megy, s_ear, s_kompmerteke, s_akod, "
                               "s_szja, s_bizonylat) SELECT '%1', s_termekkod, s_megnevezes, "
                               "s_vtsz, s_levonszaz, s_brutto, s_megy, s_ear, s_kompmerteke, "
                               "s_akod, s_szja, s_bizonylat FROM fjsor WHERE s_bszam = '%2' "
                               "ORDER BY id_fjsor")
                    .arg(number, source));
        return number;
    }

    // The ticket's change entry on `desk`, shown, its note typed over.
    static std::unique_ptr<TForm9> openEntry(AppFixture& desk, const QString& number) {
        TForm8::openList(desk.app());
        EXPECT_TRUE(desk.data().query("ZQ10").locate("f_bszam", number, false, false));
        desk.run().ticketEntryMode = changeMode;
        auto entry = std::make_unique<TForm9>(desk.app());
        entry->fill();
        entry->show();
        entry->field("F_MEGJ")->setText(QStringLiteral("A asztal"));
        return entry;
    }

    // Desk A's step. A line step types into the first line (or a new one) and runs `whileOpen`
    // before its "OK"; a refused line is left with "Mégsem".
    void firstStep(First step, TForm9& entry, const std::function<void()>& whileOpen) {
        const auto lineScreen = [&](const char* quantity) {
            a->ui.onModal["TForm10"] = [=](QDialog& d) {
                if (edit(d, "S_MEGNEVEZES")->text().isEmpty()) {
                    for (const char* name : {"S_MEGNEVEZES", "S_VTSZ", "S_MEGY", "S_EAR"})
                        edit(d, name)->setText(QStringLiteral("1"));
                    edit(d, "S_KOMPMERTEKE")->setText(QStringLiteral("0"));
                }
                edit(d, "S_BRUTTO")->setText(QString::fromLatin1(quantity));
                if (whileOpen) whileOpen();
                button(d, "OK")->click();
                if (d.isVisible()) d.reject();
                return d.result();
            };
        };
        a->data().query("ZQ20").first();
        switch (step) {
            case First::None:
                return;
            case First::ChangeLine:
                lineScreen("7");
                button(entry, "Módosít")->click();
                return;
            case First::AddLine:
                lineScreen("3");
                button(entry, "Új")->click();
                return;
            case First::DeleteLine:
                button(entry, "Töröl")->click();
                return;
            case First::Ok:
                button(entry, "OK")->click();
                return;
            case First::Cancel:
                button(entry, "Mégsem")->click();
                return;
            case First::Escape:
                QTest::keyClick(&entry, Qt::Key_Escape);
                return;
            case First::CloseWindow:
                entry.close();
                return;
        }
    }

    // Desk B's step, through its own entry for the lines.
    void secondStep(Second step, const QString& number) {
        switch (step) {
            case Second::None:
                return;
            case Second::Print:
                b->exec(QStringLiteral("UPDATE fjfej SET f_prn = 'I' WHERE f_bszam = '%1'")
                            .arg(number));
                return;
            case Second::DeleteProducer:
                b->exec(QStringLiteral("DELETE FROM ostermelo WHERE o_kod = (SELECT f_ostermkod "
                                       "FROM fjfej WHERE f_bszam = '%1')")
                            .arg(number));
                return;
            case Second::ChangeTariffNumber:
            case Second::DeleteLine: {
                auto entry = openEntry(*b, number);
                b->data().query("ZQ20").first();
                b->ui.onModal["TForm10"] = [](QDialog& d) {
                    edit(d, "S_VTSZ")->setText(QStringLiteral("07019099"));
                    button(d, "OK")->click();
                    return d.result();
                };
                button(*entry, step == Second::DeleteLine ? "Töröl" : "Módosít")->click();
                button(*entry, "Mégsem")->click();
                return;
            }
        }
    }

    // Desk B writes the ticket's header, its lines and its producer at once: no lock is left.
    void expectNothingHeld(const QString& number) {
        Database& other = b->data().database();
        const std::vector<Value> key{Value::text(number)};
        EXPECT_NO_THROW(other.execute(
            QStringLiteral("UPDATE fjfej SET f_megj = f_megj WHERE f_bszam = ?"), key));
        EXPECT_NO_THROW(other.execute(
            QStringLiteral("UPDATE fjsor SET s_megy = s_megy WHERE s_bszam = ?"), key));
        EXPECT_NO_THROW(other.execute(
            QStringLiteral("UPDATE ostermelo SET o_nev = o_nev WHERE o_kod = (SELECT f_ostermkod "
                           "FROM fjfej WHERE f_bszam = ?)"),
            key));
        other.rollback();
    }

    // The committed ticket as desk B reads it: its lines ("tariff:quantity" in order), and whether
    // its total and payable amount are what its lines and stored percentages give.
    QString committedLines(const QString& number) {
        return b->scalar(
            QStringLiteral(
                "SELECT CAST(LIST(s_vtsz || ':' || CAST(s_brutto AS "
                "INTEGER), '|') AS VARCHAR(200)) FROM (SELECT s_vtsz, s_brutto FROM fjsor WHERE "
                "s_bszam = '%1' ORDER BY id_fjsor)")
                .arg(number));
    }
    void expectWhole(const QString& number) {
        const auto header = [&](const char* column) {
            return b->scalar(QStringLiteral("SELECT %1 FROM fjfej WHERE f_bszam = '%2'")
                                 .arg(QString::fromLatin1(column), number));
        };
        const double lines = parseNumber(b->scalar(
            QStringLiteral("SELECT COALESCE(SUM(s_vetelar), 0) FROM fjsor WHERE s_bszam = '%1'")
                .arg(number)));
        EXPECT_NEAR(parseNumber(header("f_sumvar")), lines, 0.005);
        const TicketAmounts amounts =
            ticketAmounts(lines, parseNumber(header("f_szja")), parseNumber(header("f_jarulszaz")),
                          parseNumber(header("f_levonas")), header("f_utal") == QLatin1String("x"));
        EXPECT_EQ(header("CAST(f_muvktg AS BIGINT)"), QString::number(amounts.payable));
    }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Desks, EntryDesks, ::testing::Values(Where::Embedded, Where::Server),
                         whereName);

TEST_P(EntryDesks, EveryStepEndsCommittedOrRolledBack) {
    // The copies of 20260003 hold two lines, 07019050:1250 and 07031019:640; producer 6 is on
    // 20260004 alone.
    const struct {
        const char* name;
        const char* source;
        First before;              // desk A, before desk B's step
        Second second;             // desk B
        bool secondWhileLineOpen;  // desk B's step while A's line screen of `first` is open
        First first;               // desk A
        const char* messages;      // desk A's, "|" between; %1 the ticket
        const char* lines;         // committed afterwards
        const char* note;          // the committed header's f_megj
    } cases[] = {
        {"a line change, then Mégsem", "20260003", First::ChangeLine, Second::None, false,
         First::Cancel, "", "07019050:7|07031019:640", "Eredeti"},
        {"a line change, then OK", "20260003", First::ChangeLine, Second::None, false, First::Ok,
         "", "07019050:7|07031019:640", "A asztal"},
        {"a new line, then the window closed", "20260003", First::AddLine, Second::None, false,
         First::CloseWindow, "", "07019050:1250|07031019:640|1:3", "Eredeti"},
        {"a line deleted, then Escape", "20260003", First::DeleteLine, Second::None, false,
         First::Escape, "Az tételsor törölve!", "07031019:640", "Eredeti"},
        {"a line change, B prints, OK", "20260003", First::ChangeLine, Second::Print, false,
         First::Ok, "Hiba97: A(z) %1 felvásárlási jegyet időközben kinyomtatták!",
         "07019050:7|07031019:640", "Eredeti"},
        {"B prints, a line deletion", "20260003", First::None, Second::Print, false,
         First::DeleteLine, "Hiba97: A(z) %1 felvásárlási jegyet időközben kinyomtatták!",
         "07019050:1250|07031019:640", "Eredeti"},
        {"B prints, a line change", "20260003", First::None, Second::Print, false,
         First::ChangeLine, "Hiba106: A(z) %1 felvásárlási jegyet időközben kinyomtatták!",
         "07019050:1250|07031019:640", "Eredeti"},
        {"B changes the line's tariff number while A changes its quantity", "20260003", First::None,
         Second::ChangeTariffNumber, true, First::ChangeLine,
         "Hiba100: A(z) %1 felvásárlási jegy \"Burgonya\" tételsorát időközben egy másik gépen "
         "módosították!",
         "07019099:1250|07031019:640", "Eredeti"},
        {"B deletes the line while A changes it", "20260003", First::None, Second::DeleteLine, true,
         First::ChangeLine,
         "Hiba108: A(z) %1 felvásárlási jegyet időközben egy másik gépen módosították!",
         "07031019:640", "Eredeti"},
        {"B deletes the producer, OK", "20260004", First::None, Second::DeleteProducer, false,
         First::Ok, "Hiba910: A(z) 6 kódú őstermelőt időközben törölték!",
         "08081080:3480|08081010:5200", "Eredeti"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = copyTicket(QString::fromLatin1(c.source), ++n);
        auto entry = openEntry(*a, number);
        a->ui.messages.clear();
        a->ui.answers = {true};

        firstStep(c.before, *entry, {});
        expectNothingHeld(number);
        const auto second = [&] { secondStep(c.second, number); };
        if (!c.secondWhileLineOpen) second();
        firstStep(c.first, *entry, c.secondWhileLineOpen ? second : std::function<void()>());
        expectNothingHeld(number);

        const QString messages = QString::fromUtf8(c.messages).arg(number);
        EXPECT_EQ(a->ui.messages, messages.isEmpty() ? QStringList() : messages.split('|'));
        if (entry->isVisible()) {
            EXPECT_EQ(entry->field("F_MEGJ")->text(), "A asztal");  // a refusal keeps the input
            button(*entry, "Mégsem")->click();
            expectNothingHeld(number);
        }
        // Whatever desk A still had open is committed now, as closing the program does.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "as A left it" : "after A's commit");
            EXPECT_EQ(committedLines(number), QString::fromLatin1(c.lines));
            expectWhole(number);
            EXPECT_EQ(
                b->scalar(
                    QStringLiteral("SELECT f_megj FROM fjfej WHERE f_bszam = '%1'").arg(number)),
                QString::fromUtf8(c.note));
            a->data().commit();
        }
    }
}
