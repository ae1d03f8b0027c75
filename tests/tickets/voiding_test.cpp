/*
 * Exercises voiding a ticket: the list screen's "Érvénytelenit" button asks, then opens the
 * voiding screen, which writes a type "4" document under the buyer's next number with every line
 * and amount negated, links the two documents and advances the numbering. The tests also cover the
 * issue-date checks, the sweep of orphan lines when the screen shows, the all-or-nothing rollback
 * of each failing step, and printing the voiding document. `insertVoidable` adds the ticket to
 * void, `rows` and `snapshot` read tables through the program's own connection, and
 * `selectForVoiding` must run before a voiding screen is built, because it positions the ticket
 * list and sets the run's void number.
 */
#include "tickets/voiding.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QLabel>
#include <functional>

#include "data/tdata.h"
#include "data/value.h"
#include "support/app_fixture.h"
#include "support/database_fixture.h"
#include "ticket_test_support.h"
#include "tickets/ticket_list.h"

using namespace tickets_test;

namespace {
// The number `insertVoidable` gives the ticket to be voided; the voiding document points back to
// it.
const QString voided = QStringLiteral("20269001");
const QString next = QStringLiteral("20260014");  // buyer 1 has issued 20260013
// The success message; it carries the new document's number, so it only matches when the voiding
// took `next`.
const QString done = QStringLiteral("Az érvénytelenítő bizonylat 20260014 sorszámmal elkészült!");
// Header columns in a fixed order, leaving out the row id and `F_BSZAM`, so the voided ticket and
// its voiding document can be compared column by column.
const QString header = QStringLiteral(
    "F_AKOD, F_OSTERMKOD, F_KELT, F_SZJA, F_MEGJ, F_FELVKELT, F_FIZKELT, F_UTAL, F_NYILATK, "
    "F_JARULSZAZ, F_PIPA, F_TIPUS, "
    "F_ERVENYT, F_PRN, F_LEVONAS, F_MUVKTG, F_SUMVAR");

// A printed ticket of buyer 1 with the quantities 10, 2,5 and −1.
void insertVoidable(AppFixture& f) {
    // Printed ('I'), type '1', with deduction 100, cost 1048 and total 1378; the voiding document
    // must carry the negatives of these three amounts.
    f.exec(QStringLiteral("INSERT INTO FJFEJ (F_BSZAM, F_AKOD, F_OSTERMKOD, F_KELT, F_FELVKELT, "
                          "F_FIZKELT, F_UTAL, F_PRN, F_SZJA, "
                          "F_JARULSZAZ, F_LEVONAS, F_MEGJ, F_NYILATK, F_MUVKTG, F_TIPUS, F_PIPA, "
                          "F_SUMVAR) VALUES ('%1', '1', '5', "
                          "DATE '2026-06-10', DATE '2026-06-08', DATE '2026-06-18', 'x', 'I', 15, "
                          "2, 100, 'Megjegyzés', "
                          "'Nyilatkozom, hogy saját termés.', 1048, '1', 'p', 1378)")
               .arg(voided));
    // Each string fills the columns from S_TERMEKKOD to S_KOMPMERTEKE; the fifth value is the
    // quantity (S_BRUTTO), so 10 becomes −10, 2.5 becomes −2,5 and the negative −1 becomes +1.
    const char* lines[] = {"'6', 'Étkezési alma', '08081080', 0, 10, 'kg', 140, 12",
                           "'7', 'Ipari alma', '08081010', 10, 2.5, 'kg', 35, 12",
                           "'9', 'Szilva', '08094005', 0, -1, 'kg', 260, 7"};
    // Every line gets buyer '1', SZJA 15 and document '11' besides its own values.
    for (const char* line : lines) {
        f.exec(QStringLiteral(
                   "INSERT INTO FJSOR (S_BSZAM, S_TERMEKKOD, S_MEGNEVEZES, S_VTSZ, S_LEVONSZAZ, "
                   "S_BRUTTO, S_MEGY, S_EAR, "
                   "S_KOMPMERTEKE, S_AKOD, S_SZJA, S_BIZONYLAT) VALUES ('%1', %2, '1', 15, '11')")
                   .arg(voided, QString::fromUtf8(line)));
    }
}

// Every row of a statement's result, one line per row.
QStringList rows(AppFixture& f, const QString& sql) {
    // ZQ91 runs on the program's connection, so uncommitted rows are seen too; the query is closed
    // before and after, so no earlier result and no open cursor remain.
    Query& q = f.data().query("ZQ91");
    q.close();
    q.setSql(sql);
    q.open();
    // All rows are fetched first, so `rowCount` covers the whole result rather than only the rows
    // read so far.
    q.fetchAll();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < q.fieldCount(); ++c) row << q.valueAt(r, c).asText();
        // Columns joined with '|', the form the expected strings use; numbers come back as text,
        // so 2.5 reads "2,5".
        out << row.join('|');
    }
    q.close();
    return out;
}

// The tables a voiding writes, as the program's own connection sees them.
QStringList snapshot(AppFixture& f) {
    // Each table is ordered by its id, so two snapshots are equal only if every row of all three
    // tables is unchanged.
    return rows(f, "SELECT * FROM FJFEJ ORDER BY ID_FJFEJ") +
           rows(f, "SELECT * FROM FJSOR ORDER BY ID_FJSOR") +
           rows(f, "SELECT * FROM SORSZAM ORDER BY ID_SORSZAM");
}

// The list on the ticket to void, as "Érvénytelenit" leaves it after the question.
void selectForVoiding(AppFixture& f, const QString& number) {
    // Reopens ZQ10, so a ticket inserted after the fixture started can be located.
    TForm8::openList(f.app());
    ASSERT_TRUE(f.data().query("ZQ10").locate("f_bszam", number, false, false));
    // The same void number the list's button sets once the question is answered yes; the voiding
    // screen reads it.
    f.run().voidNumber = number;
}
}  // namespace

// The whole voiding from the list: a new type "4" document under the next number with the
// negated lines and amounts, both documents pointing at each other, the numbering advanced
// and everything committed.
TEST(Voiding, NegatesEveryLineAndLinksBothDocuments) {
    // The demo database, in which buyer 1 has already issued 20260013.
    AppFixture f(true);
    f.chooseBuyer("1");
    insertVoidable(f);
    TForm8 list(f.app());
    list.show();
    ASSERT_TRUE(f.data().query("ZQ10").locate("f_bszam", voided, false, false));
    // Answers yes to the "void this ticket?" question.
    f.ui.answers = {true};
    // Runs when the voiding screen opens as a modal: the number is `next` and read-only, the date
    // defaults to today and is then replaced.
    f.ui.onModal["TForm39"] = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Érvénytelenitő bizonylat létrehozása");
        EXPECT_EQ(edit(d, "F_BSZAM")->text(), next);
        EXPECT_TRUE(edit(d, "F_BSZAM")->isReadOnly());
        EXPECT_EQ(edit(d, "F_KELT")->text(), dateText(QDate::currentDate()));
        // The voided ticket's own date: the earliest date allowed.
        edit(d, "F_KELT")->setText("2026.06.10");
        button(d, "OK")->click();
        return d.result();
    };
    button(list, "Érvénytelenit")->click();
    // The question, then the success message, and nothing else.
    EXPECT_EQ(f.ui.messages,
              (QStringList{"Érvényteleniteni szeretné a 20269001 bizonylatot? ", done}));
    // The list moves onto the new voiding document.
    EXPECT_EQ(f.data().query("ZQ10").text("f_bszam"), next);
    EXPECT_EQ(f.run().lastSavedTicketNumber, next);

    // Committed: a rollback takes nothing back.
    f.data().rollback();
    const QString select = QStringLiteral("SELECT %1 FROM FJFEJ WHERE F_BSZAM = '%2'");
    // The voided ticket keeps its values and gets `next` in F_ERVENYT; the voiding document copies
    // the header, gets type 4, the voided number in F_ERVENYT, a blank print mark, and −100, −1048
    // and −1378.
    EXPECT_EQ(rows(f, select.arg(header, voided)),
              QStringList{"1|5|2026.06.10|15|Megjegyzés|2026.06.08|2026.06.18|x|Nyilatkozom, hogy "
                          "saját termés.|2|p|1|20260014|I|100|1048|1378"});
    EXPECT_EQ(rows(f, select.arg(header, next)),
              QStringList{"1|5|2026.06.10|15|Megjegyzés|2026.06.08|2026.06.18|x|Nyilatkozom, hogy "
                          "saját termés.|2|p|4|20269001||-100|-1048|-1378"});
    const QString lines = QStringLiteral(
        "SELECT S_TERMEKKOD, S_MEGNEVEZES, S_VTSZ, S_LEVONSZAZ, S_BRUTTO, S_MEGY, S_EAR, "
        "S_KOMPMERTEKE, S_AKOD, S_SZJA, "
        "S_BIZONYLAT FROM FJSOR WHERE S_BSZAM = '%1' ORDER BY ID_FJSOR");
    // Quantities negated line by line in the original order; product, prices, rates, buyer, SZJA
    // and document code are copied unchanged.
    EXPECT_EQ(rows(f, lines.arg(next)),
              (QStringList{"6|Étkezési alma|08081080|0|-10|kg|140|12|1|15|11",
                           "7|Ipari alma|08081010|10|-2,5|kg|35|12|1|15|11",
                           "9|Szilva|08094005|0|1|kg|260|7|1|15|11"}));
    // S_VETELAR is not inserted by the test; its sums over the two documents must mirror each
    // other: 1378 and −1378.
    const QString total = QStringLiteral("SELECT SUM(S_VETELAR) FROM FJSOR WHERE S_BSZAM = '%1'");
    EXPECT_EQ(f.scalar(total.arg(voided)), "1378");
    EXPECT_EQ(f.scalar(total.arg(next)), "-1378");
    // Buyer 1's numbering row now holds the number just issued.
    EXPECT_EQ(f.scalar("SELECT A_FJBSZAM FROM SORSZAM WHERE A_AKOD = '1'"), next);
    // The copies are first written under the blank number ' ' (the failure cases' triggers match
    // that), so none may be left there afterwards.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM FJSOR WHERE S_BSZAM = ' '"), "0");

    // The list shows the voided ticket with the number of its voiding document.
    TForm8::openList(f.app());
    ASSERT_TRUE(f.data().query("ZQ10").locate("f_bszam", voided, false, false));
    EXPECT_EQ(list.findChild<QLabel*>("F_ERVENYT")->text(), next);
}

// The issue date: required, a valid date, not before the voided ticket's; each refusal keeps
// the focus in the field and writes nothing.
TEST(Voiding, TheIssueDateIsCheckedFirst) {
    // Each refused date is tried on the same open screen, so a refusal must leave it open and
    // usable for the next try.
    AppFixture f(true);
    f.chooseBuyer("1");
    insertVoidable(f);
    selectForVoiding(f, voided);
    TForm39 screen(f.app());
    screen.show();
    struct Case {
        const char* date;
        QString message;
    };
    // The voided ticket is dated 2026.06.10: blanks count as missing, 30 February is invalid, and
    // 9 June, written with or without leading zeros, is a day too early.
    const Case refused[] = {
        {"", "Nincs megadva a kiállítás dátuma!"},
        {"   ", "Nincs megadva a kiállítás dátuma!"},
        {"2026.02.30", "Hibás a kiállítás dátuma!"},
        {"2026.06.09", "Érvénytelenítendő bizonylaton szereplő dátumtól korábbi!"},
        {"2026.6.9", "Érvénytelenítendő bizonylaton szereplő dátumtól korábbi!"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.date);
        // Cleared for each case, so a message or focus left over from the previous case cannot
        // pass.
        f.ui.messages.clear();
        f.ui.lastFocus = nullptr;
        screen.dateField()->setText(c.date);
        button(screen, "OK")->click();
        EXPECT_EQ(f.ui.messages, QStringList{c.message});
        EXPECT_EQ(f.ui.lastFocus, screen.dateField());
        EXPECT_TRUE(screen.isVisible());
    }
    // No refusal wrote a header under the new number.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM FJFEJ WHERE F_BSZAM = '20260014'"), "0");

    f.ui.messages.clear();
    screen.dateField()->setText("2026.06.10");  // the voided ticket's own date
    button(screen, "OK")->click();
    EXPECT_EQ(f.ui.messages, QStringList{done});
    // A successful voiding closes the screen.
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(f.scalar("SELECT F_KELT FROM FJFEJ WHERE F_BSZAM = '20260014'"), "2026.06.10");
}

// Lines left under the new number by a cancelled entry go when the screen shows, committed at
// once; a failed deletion is told without stopping the screen.
TEST(Voiding, OrphanLinesUnderTheNewNumberAreDeletedOnShow) {
    AppFixture f(true);
    f.chooseBuyer("1");
    insertVoidable(f);
    // A line under the number the voiding will take, with no header: what a cancelled entry leaves
    // behind.
    f.exec(
        "INSERT INTO FJSOR (S_BSZAM, S_MEGNEVEZES, S_BRUTTO, S_AKOD) VALUES ('20260014', 'Árva', "
        "3, '1')");
    selectForVoiding(f, voided);
    {
        TForm39 screen(f.app());
        // Showing the screen is what deletes it.
        screen.show();
        EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM FJSOR WHERE S_BSZAM = '20260014'"), "0");
        button(screen, "Mégsem")->click();
        EXPECT_EQ(screen.result(), QDialog::Rejected);
    }
    // Cancelling reports nothing.
    EXPECT_TRUE(f.ui.messages.isEmpty());
    // The deletion survives a rollback, so it was committed when the screen showed.
    f.data().rollback();
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM FJSOR WHERE S_BSZAM = '20260014'"), "0");

    f.exec(
        "INSERT INTO FJSOR (S_BSZAM, S_MEGNEVEZES, S_BRUTTO, S_AKOD) VALUES ('20260014', 'Árva', "
        "3, '1')");
    // This trigger refuses every FJSOR deletion, so the sweep on show fails.
    f.exec("CREATE EXCEPTION keep_lines 'nem'");
    f.exec("CREATE TRIGGER fjsor_keep FOR FJSOR BEFORE DELETE AS BEGIN EXCEPTION keep_lines; END");
    selectForVoiding(f, voided);
    TForm39 screen(f.app());
    screen.show();
    // The failure is reported with its numbered message, and the screen still offers the new
    // number.
    EXPECT_EQ(f.ui.messages, QStringList{"Hiba391: Fjsor DELETE törlése mert nem volt fejrésze "});
    EXPECT_EQ(screen.newNumber(), next);
}

// Voiding is all or nothing: whichever step fails, its message is shown, the database is exactly
// as before "OK" and the voided ticket's row is free for another attachment. The screen stays
// open on the same ticket.
TEST(Voiding, AFailedStepLeavesTheDatabaseAsBefore) {
    // Builds a setup step that makes one named exception and one trigger on `table` raising it
    // whenever `condition` holds; each case uses a fresh fixture, so the fixed names cannot clash.
    const auto trigger = [](const QString& table, const QString& when, const QString& condition) {
        return [=](AppFixture& f) {
            f.exec("CREATE EXCEPTION refused 'nem'");
            f.exec(QStringLiteral("CREATE TRIGGER refusing FOR %1 %2 AS BEGIN IF (%3) THEN "
                                  "EXCEPTION refused; END")
                       .arg(table, when, condition));
        };
    };
    const auto nothing = [](AppFixture&) {};
    struct Case {
        const char* name;
        std::function<void(AppFixture&)> before;     // before the screen shows
        std::function<void(AppFixture&)> afterShow;  // between showing and "OK"
        QString message;
    };
    // Each case breaks one step of the voiding; `before` runs before the screen shows and
    // `afterShow` after it, when the new number has already been chosen.
    const Case cases[] = {
        {"header copy refused", trigger("FJFEJ", "BEFORE INSERT", "NEW.F_BSZAM = ' '"), nothing,
         "Hiba392: Újban, INSERT a Fjfejben "},
        {"a blank header left by something else",
         [](AppFixture& f) { f.exec("INSERT INTO FJFEJ (F_AKOD, F_TIPUS) VALUES ('1', '1')"); },
         nothing, "Hiba93: Új UPDATE FjFej -ben "},
        {"voided ticket's mark refused",
         trigger("FJFEJ", "BEFORE UPDATE", "OLD.F_BSZAM = '20269001'"), nothing,
         "Hiba394: Új UPDATE FjFej -ben "},
        {"line copy refused", trigger("FJSOR", "BEFORE INSERT", "NEW.S_BSZAM = ' '"), nothing,
         "Hiba395: Újban, INSERT a Fjsorban "},
        {"negated line refused", trigger("FJSOR", "BEFORE UPDATE", "NEW.S_BRUTTO < -5"), nothing,
         "Hiba397: Új UPDATE FjFej -ben "},
        {"a line of another buyer code stays blank",
         [](AppFixture& f) {
             // Moves the voided ticket's negative line to buyer code 2; as the case name says,
             // that line's copy stays under the blank number, and the run reports the same Hiba397
             // as a refused negation.
             f.exec("UPDATE FJSOR SET S_AKOD = '2' WHERE S_BSZAM = '20269001' AND S_BRUTTO < 0");
         },
         nothing, "Hiba397: Új UPDATE FjFej -ben "},
        {"numbering row missing", nothing,
         [](AppFixture& f) { f.exec("DELETE FROM SORSZAM WHERE A_AKOD = '1'"); },
         "Hiba398: Új UPDATE Sorszam -ba "},
        {"number issued meanwhile", nothing,
         [](AppFixture& f) {
             // Another desk takes the number the screen chose in the meantime, so the numbering
             // update must fail.
             f.exec("UPDATE SORSZAM SET A_FJBSZAM = '20260014' WHERE A_AKOD = '1'");
         },
         "Hiba398: Új UPDATE Sorszam -ba "},
    };
    // A fresh fixture per case, so one case's triggers and rows never reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f(true);
        f.chooseBuyer("1");
        insertVoidable(f);
        // Blank rows made by something else are not swept into the voiding.
        f.exec(
            "INSERT INTO FJSOR (S_MEGNEVEZES, S_BRUTTO, S_AKOD) VALUES ('Félbehagyott', 4, '1')");
        c.before(f);
        selectForVoiding(f, voided);
        TForm39 screen(f.app());
        // The orphan sweep runs here, before the snapshot, so it does not count as a change caused
        // by "OK".
        screen.show();
        c.afterShow(f);
        // Taken after every setup step, so any difference from the later snapshot comes from the
        // "OK" click alone.
        const QStringList before = snapshot(f);
        f.ui.messages.clear();

        // Valid and after the voided ticket's date, so the date check passes and the broken step
        // is reached.
        screen.dateField()->setText("2026.06.11");
        button(screen, "OK")->click();
        EXPECT_EQ(f.ui.messages, QStringList{c.message});
        EXPECT_EQ(snapshot(f), before);
        EXPECT_TRUE(screen.isVisible());
        // The list stays on the ticket that was to be voided.
        EXPECT_EQ(f.data().query("ZQ10").text("f_bszam"), voided);
        // A second connection locks the voided ticket's row; this succeeds only if the program's
        // connection holds no pending update on it after the failure.
        Database& other = f.data().sideDatabase();
        EXPECT_NO_THROW(
            other.firstValue("SELECT F_BSZAM FROM FJFEJ WHERE F_BSZAM = '20269001' WITH LOCK", {}));
        // Ends the side connection's transaction, which releases its lock.
        other.rollback();
    }
}

// The road of a ticket: print it, void it, print the voiding document, which pays back the
// negative of the ticket's cash amount.
TEST(Voiding, TheVoidingDocumentPrintsAsTheTicketsNegative) {
    AppFixture f(true);
    f.chooseBuyer("1");
    // The report layout the print uses, copied beside the fixture's database.
    QFile::copy(repoDbFolder() + "/FjLista7.frf", f.folder() + "/FjLista7.frf");
    // Marks ticket 20260001 as not yet printed before it is printed.
    f.exec("UPDATE FJFEJ SET F_PRN = ' ' WHERE F_BSZAM = '20260001'");
    f.run().lastSavedTicketNumber = "20260001";
    TForm8 list(f.app());
    list.show();
    // Prints the ticket the list stands on; a cash amount of 1030730 is expected.
    button(list, "Nyomtat")->click();
    ASSERT_EQ(f.ui.reports.size(), 1);
    EXPECT_EQ(f.ui.reports.last().variables.value("v_kif").toString(), "1030730");
    EXPECT_EQ(f.ui.reports.last().documentName, "felvasarlasi_jegy_20260001");

    ASSERT_TRUE(f.data().query("ZQ10").locate("f_bszam", "20260001", false, false));
    // Any date from the ticket's own onward passes the check; the number shown is left as it is.
    f.ui.onModal["TForm39"] = [](QDialog& d) {
        edit(d, "F_KELT")->setText("2026.01.20");
        button(d, "OK")->click();
        return d.result();
    };
    button(list, "Érvénytelenit")->click();
    ASSERT_EQ(f.data().query("ZQ10").text("f_bszam"), next);

    button(list, "Nyomtat")->click();
    ASSERT_EQ(f.ui.reports.size(), 2);
    const ReportJob& voiding = f.ui.reports.last();
    // The voiding document prints the negative of the ticket's cash amount, under its own document
    // name.
    EXPECT_EQ(voiding.variables.value("v_kif").toString(), "-1030730");
    EXPECT_EQ(voiding.documentName, "ervenytelenito_20260014");
    EXPECT_EQ(voiding.variables.value("v_fizmod").toString(), "Fizetés módja: Kp.");
    EXPECT_EQ(voiding.variables.value("v_masolat").toString(), " ");
    EXPECT_EQ(voiding.variables.value("v_ervenyteleniti").toString(),
              "Érvényteleníti a 20260001 számú bizonylatot.");
    // The page text groups thousands with spaces and keeps the minus sign.
    EXPECT_TRUE(voiding.pageTexts.first().contains("Kifizetendö: -1 030 730 Ft"));
    EXPECT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join('\n').toStdString();
}
