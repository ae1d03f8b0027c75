/*
 * Tests what the ticket output makes of the ticket selected on the list query ZQ10: the report
 * template, the variables, the print button and the page texts. Helpers insert a header and one
 * line into FJFEJ and FJSOR, locate that ticket on ZQ10 through the list's own opening, set the
 * print mode and call runTicketOutput, expecting one new report job per call. The print mark f_prn
 * is read straight from FJFEJ to check when "Nyomtat" writes it and that a rollback keeps it. One
 * test renders the page model to PDF and reads it back with the pdftotext tool, so it needs that
 * tool to be runnable.
 */
#include "tickets/ticket_output.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

#include "report/report_painter.h"
#include "support/app_fixture.h"
#include "support/database_fixture.h"
#include "ticket_test_support.h"
#include "tickets/ticket_hooks.h"
#include "tickets/ticket_list.h"

using namespace tickets_test;

namespace {
// The mark is expected in v_masolat and on every page once the ticket's f_prn is "I"; the
// unprinted original carries a single space instead.
const QString copyMark = QStringLiteral("MÁSOLATI PÉLDÁNY");
// Indexed by copy from 0, in the order the copies' pages follow each other.
const QString copyNames[] = {QStringLiteral("1. példány: Az átvevöé"),
                             QStringLiteral("2. példány: Az östermelőé"),
                             QStringLiteral("3. példány: A töpéldány")};

// The base, L and O templates, one per print variant. The result of QFile::copy is ignored, so a
// template that is not there shows up only later as a missing-template error.
void copyTemplates(AppFixture& f) {
    for (const char* name : {"FjLista7.frf", "FjLista7L.frf", "FjLista7O.frf"}) {
        QFile::copy(repoDbFolder() + '/' + name, f.folder() + '/' + name);
    }
}

// A ticket of buyer 1 with one line worth `quantity` × `price` plus `surcharge` percent.
struct Ticket {
    // Key of both the header and its line; each test case uses its own number because they all
    // share one fixture.
    QString number;
    // Written into F_UTAL as "x" for transfer, otherwise a single space for cash.
    bool transfer = false;
    int szja = 0;
    double contribution = 0;
    double deduction = 0;
    double quantity = 1;
    double price = 0;
    double surcharge = 0;
    // The default is the statement v_nyilatk1 expects. Cases initialise these fields by position,
    // so the order of the fields is part of the case table.
    QString statement = QStringLiteral("Saját termés.");
};

// The issue and purchase dates are fixed at 2026-05-04 and the payment date at 2026-05-12, which
// is the date the cash receipt and the transfer deadline show. F_PRN starts as a single space, so
// the ticket counts as not printed.
void insert(AppFixture& f, const Ticket& t) {
    f.exec(
        QStringLiteral(
            "INSERT INTO FJFEJ (F_BSZAM, F_AKOD, F_OSTERMKOD, F_KELT, F_FELVKELT, F_FIZKELT, "
            "F_UTAL, F_PRN, "
            "F_SZJA, F_JARULSZAZ, F_LEVONAS, F_MEGJ, F_NYILATK, F_TIPUS) VALUES ('%1', '1', '3', "
            "DATE '2026-05-04', DATE '2026-05-04', DATE '2026-05-12', '%2', ' ', %3, %4, %5, '', "
            "'%6', '1')")
            .arg(t.number, t.transfer ? "x" : " ")
            .arg(t.szja)
            .arg(t.contribution)
            .arg(t.deduction)
            .arg(t.statement));
    // The line has no weight deduction (S_LEVONSZAZ 0), so its purchase price is quantity × price
    // and its compensation is that × surcharge / 100. For example, 1 t at 10 000 with 12 % gives 1
    // 200 and a total of 11 200.
    f.exec(QStringLiteral("INSERT INTO FJSOR (S_BSZAM, S_TERMEKKOD, S_MEGNEVEZES, S_VTSZ, "
                          "S_LEVONSZAZ, S_BRUTTO, S_MEGY, S_EAR, "
                          "S_KOMPMERTEKE, S_AKOD) VALUES ('%1', '1', 'Étkezési búza', '10019900', "
                          "0, %2, 't', %3, %4, '1')")
               .arg(t.number)
               .arg(t.quantity)
               .arg(t.price)
               .arg(t.surcharge));
}

// Selects the ticket on the list query as the ticket list leaves it.
void select(AppFixture& f, const QString& number) {
    // A failed ASSERT here returns only from this helper, and the caller goes on with whatever row
    // ZQ10 is on.
    TForm8::openList(f.app());
    ASSERT_TRUE(f.data().query("ZQ10").locate("f_bszam", number, false, false))
        << number.toStdString();
}

// Passes a null parent. The count check makes sure the returned job is the one this call added,
// and its message lists whatever the output reported instead.
const ReportJob& output(AppFixture& f, const QString& number, const QString& mode) {
    select(f, number);
    f.run().printMode = mode;
    const int before = static_cast<int>(f.ui.reports.size());
    EXPECT_TRUE(runTicketOutput(f.app(), nullptr));
    EXPECT_EQ(f.ui.reports.size(), before + 1) << f.ui.messages.join('\n').toStdString();
    return f.ui.reports.last();
}

// Reads the column directly rather than through ZQ10, so the value stays correct even when the
// list query has not been reopened.
QString printMark(AppFixture& f, const QString& number) {
    return f.scalar(QStringLiteral("SELECT f_prn FROM fjfej WHERE f_bszam = '%1'").arg(number));
}

// pdftotext writes to standard output because of "-". If it cannot start or takes longer than 30
// s, the text comes back empty or cut short, and the counts that read it fail.
QString pdfText(const PageModel& model, const QString& folder) {
    const QString file = folder + QStringLiteral("/jegy.pdf");
    writePdf(model, file);
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Collapses every whitespace run, line breaks included, into one space, so phrases that -layout
// splits or pads still match. The two spaces before "00/100" in the amount in words become one.
QString oneSpaced(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}
}  // namespace

// The amounts and texts the ticket states, case by case; the print variant moves the base of
// the member contribution.
TEST(TicketOutput, VariablesFollowThePaymentModeAndThePrintVariant) {
    // The leading space, added after the " " that follows the words, gives v_kp2 its two spaces
    // before 00/100.
    const QString cashReceived = QStringLiteral(" 00/100 Forint -ot a mai napon átvettem.");
    const QString dots(77, '.');
    const QString signature = QStringLiteral(" a mezögazd. tevék. folytató adóalany aláirása");
    struct Case {
        const char* name;
        Ticket ticket;
        QString variant;
        // Only the listed keys are checked; a variable a case does not name may hold anything.
        QVariantMap expected;
    };
    // Cash is rounded to the nearest 5: 1 234 becomes 1 235, and 1 234 − 1 500 = −266 becomes
    // −265. On transfer with 15 % SZJA on 10 000, SZJA is 1 500 and 8 500 is payable. Variant L
    // bases the contribution on the purchase price: 2 % of 10 000 is 200, so 11 200 − 200 = 11
    // 000. With no variant the base is the total: 2 % of 11 200 is 224, so 10 976. With SZJA,
    // variant O takes 1 680 and 224, leaving 9 296. No variant takes 2 % of 11 200 − 1 680, which
    // is 190.4, leaving 9 329.6, shown as 9330.
    const Case cases[] = {
        {"cash 1 234, rounded up to 5",
         {"20269001", false, 0, 0, 0, 1, 1234},
         "",
         {{"v_var", 1234.0},
          {"v_far", 1234.0},
          {"v_szja2", 0.0},
          {"v_kif", "1235"},
          {"v_azaz", "egyezer-kettöszázharmincöt  00/100 Forint"},
          {"v_fizmod", "Fizetés módja: Kp."},
          {"v_utal", " "},
          {"v_kp1", "A vételár összegét 1235 Ft -ot, azaz"},
          {"v_kp2", "egyezer-kettöszázharmincöt " + cashReceived},
          {"v_kp3", "Az összeg átvételének idöpontja:2026.05.12"},
          {"v_kp4", dots},
          {"v_kp5", signature},
          {"v_nyilatk1", "Nyilatkozat: Saját termés."},
          {"v_nyilatk2", dots},
          {"v_nyilatk3", signature},
          {"v_ervenyteleniti", ""}}},
        {"transfer 10 000 at 15 %",
         {"20269002", true, 15, 0, 0, 1, 10000, 0, "abcde"},
         "",
         {{"v_szja", 15.0},
          {"v_szja2", 1500.0},
          {"v_kif", "8500"},
          {"v_azaz", "nyolcezer-ötszáz  00/100 Forint"},
          {"v_fizmod", "Fizetés módja: Átutalás"},
          {"v_utal", "Átutalás határideje:  2026.05.12"},
          {"v_kp1", ""},
          {"v_kp2", ""},
          {"v_kp3", ""},
          {"v_kp4", ""},
          {"v_kp5", ""},
          {"v_nyilatk1", " "},  // five characters are no statement
          {"v_nyilatk2", " "},
          {"v_nyilatk3", "  "}}},
        {"cash with SZJA withheld",
         {"20269003", false, 15, 0, 0, 1, 10000},
         "",
         {{"v_kif", "8500"},
          {"v_kp1", "Az adóelöleggel csökkentett vételár összegét 8500 Ft -ot, azaz"}}},
        {"variant L: contribution on the purchase price",
         {"20269004", true, 0, 2, 0, 1, 10000, 12},
         "L",
         {{"v_far", 10000.0},
          {"v_kar", 1200.0},
          {"v_var", 11200.0},
          {"v_jszaz", 2.0},
          {"v_jarul", 200.0},
          {"v_kif", "11000"}}},
        {"no variant: contribution on the total",
         {"20269005", true, 0, 2, 0, 1, 10000, 12},
         "",
         {{"v_jarul", 224.0}, {"v_kif", "10976"}}},
        {"variant O: contribution on the total before SZJA",
         {"20269006", true, 15, 2, 0, 1, 10000, 12},
         "O",
         {{"v_szja2", 1680.0}, {"v_jarul", 224.0}, {"v_kif", "9296"}}},
        {"no variant with SZJA: contribution on the total less SZJA",
         {"20269007", true, 15, 2, 0, 1, 10000, 12},
         "",
         {{"v_jarul", 190.4}, {"v_kif", "9330"}}},
        {"deduction larger than the total, cash",
         {"20269008", false, 0, 0, 1500, 1, 1234},
         "",
         {{"v_levon", 1500.0},
          {"v_kif", "-265"},
          {"v_azaz", "mínusz kettöszázhatvanöt  00/100 Forint"}}},
    };
    AppFixture f(true);
    f.chooseBuyer("1");
    copyTemplates(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        insert(f, c.ticket);
        // The variant chooses both the template and the contribution's base. It is set before each
        // output, so one case's variant does not carry into the next.
        f.run().printVariant = c.variant;
        // "Megtekint" leaves the print mark alone, so every case is evaluated as an original.
        const ReportJob& job = output(f, c.ticket.number, "Megtekint");
        EXPECT_EQ(job.templateFile, ticketTemplateFile(c.variant));
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            const QVariant actual = job.variables.value(it.key());
            // A Double expectation needs a Double variable within 1e-9. Everything else compares
            // as text, where a variable that is not there reads as "", so the v_ervenyteleniti ""
            // check also passes when the variable is absent.
            if (it.value().typeId() == QMetaType::Double) {
                EXPECT_EQ(actual.typeId(), QMetaType::Double) << it.key().toStdString();
                EXPECT_NEAR(actual.toDouble(), it.value().toDouble(), 1e-9)
                    << it.key().toStdString();
            } else {
                EXPECT_EQ(actual.toString(), it.value().toString()) << it.key().toStdString();
            }
        }
    }
    // Errors are kept apart from messages; none may appear for any case.
    EXPECT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join('\n').toStdString();
}

// "Nyomtat" marks the ticket before the preview and commits the mark at once (the producer has
// the paper: a crash or a backup must not lose it); every later output is a copy.
// "Megtekint" shows no print button and leaves the mark alone.
TEST(TicketOutput, PrintMarkAndCopyMark) {
    AppFixture f(true);
    f.chooseBuyer("1");
    copyTemplates(f);
    insert(f, {"20269001", false, 0, 0, 0, 1, 1234});

    // The first view happens before any print, so the mark stays a single space and the view shows
    // no copy mark.
    const ReportJob& view = output(f, "20269001", "Megtekint");
    EXPECT_FALSE(view.printButton);
    EXPECT_EQ(view.variables.value("v_masolat").toString(), " ");
    EXPECT_EQ(printMark(f, "20269001"), " ");

    // The first print is still the original: no copy mark, yet the mark is written to FJFEJ before
    // the preview.
    const ReportJob& first = output(f, "20269001", "Nyomtat");
    EXPECT_TRUE(first.printButton);
    EXPECT_EQ(first.variables.value("v_masolat").toString(), " ");
    EXPECT_FALSE(first.pageTexts.join('\n').contains(copyMark));
    EXPECT_EQ(printMark(f, "20269001"), "I");
    EXPECT_EQ(f.data().query("ZQ10").text("f_bszam"), "20269001");  // reopened on the ticket
    EXPECT_EQ(f.data().query("ZQ10").text("f_prn"), "I");

    // Once marked, every output is a copy, whether printed or only viewed.
    const ReportJob& second = output(f, "20269001", "Nyomtat");
    EXPECT_EQ(second.variables.value("v_masolat").toString(), copyMark);
    for (const QString& page : second.pageTexts) EXPECT_TRUE(page.contains(copyMark));
    const ReportJob& later = output(f, "20269001", "Megtekint");
    EXPECT_EQ(later.variables.value("v_masolat").toString(), copyMark);
    EXPECT_FALSE(later.printButton);

    // Committed: a rollback of later work keeps it.
    f.data().rollback();
    EXPECT_EQ(printMark(f, "20269001"), "I");
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join('\n').toStdString();
}

// A print mark that cannot be written prints no original: the failure is told, nothing is
// written, and the list stays on the ticket.
TEST(TicketOutput, AFailedPrintMarkPrintsNoOriginal) {
    AppFixture f(true);
    f.chooseBuyer("1");
    copyTemplates(f);
    insert(f, {"20269001", false, 0, 0, 0, 1, 1234});
    // The trigger makes any update that sets F_PRN to "I" fail, so writing the mark is the step
    // that breaks.
    f.exec("CREATE EXCEPTION no_print 'nem'");
    f.exec(
        "CREATE TRIGGER fjfej_no_print FOR FJFEJ BEFORE UPDATE AS BEGIN IF (NEW.F_PRN = 'I') THEN "
        "EXCEPTION no_print; END");
    select(f, "20269001");
    f.run().printMode = "Nyomtat";
    // The output reports failure with the write's error message and produces no report; the mark
    // stays blank.
    EXPECT_FALSE(runTicketOutput(f.app(), nullptr));
    EXPECT_EQ(f.ui.messages, QStringList{"Hiba81: prn UPDATE Fjfej-be "});
    EXPECT_TRUE(f.ui.reports.isEmpty());
    EXPECT_EQ(printMark(f, "20269001"), " ");
    EXPECT_EQ(f.data().query("ZQ10").text("f_bszam"), "20269001");
}

TEST(TicketOutput, AMissingTemplateStopsBeforeThePreview) {
    AppFixture f(true);
    f.chooseBuyer("2");  // print variant L: FjLista7L.frf
    copyTemplates(f);
    // Only the L template is removed, so the other variants' templates still exist.
    QFile::remove(f.folder() + "/FjLista7L.frf");
    // The ticket's mark is cleared so that printing would have to write it. The blank mark
    // afterwards shows that the template is checked before the mark is written.
    f.exec("UPDATE fjfej SET f_prn = ' ' WHERE f_bszam = '30260001'");
    select(f, "30260001");
    f.run().printMode = "Nyomtat";
    EXPECT_FALSE(runTicketOutput(f.app(), nullptr));
    EXPECT_TRUE(f.ui.reports.isEmpty());
    EXPECT_EQ(printMark(f, "30260001"), " ") << "no mark without its paper";
    ASSERT_EQ(f.ui.errors.size(), 1);
    EXPECT_TRUE(f.ui.errors.first().contains("FjLista7L.frf")) << f.ui.errors.first().toStdString();
}

// The list's buttons run the output and bring the list back in number order on the last
// saved ticket; a voiding document names the ticket it voids.
TEST(TicketOutput, TheListsButtonsPrintAndViewTheSelectedTicket) {
    AppFixture f(true);
    f.chooseBuyer("1");
    copyTemplates(f);
    // After each output the list is expected back on this number, not on the ticket it was on.
    f.run().lastSavedTicketNumber = "20260005";
    TForm8 list(f.app());
    list.show();
    // 20260013 voids 20260011. Its view uses the base template and names the voided number both in
    // the variable and on the first page.
    ASSERT_TRUE(f.data().query("ZQ10").locate("f_bszam", "20260013", false, false));
    button(list, "Megtekint")->click();
    ASSERT_EQ(f.ui.reports.size(), 1) << f.ui.messages.join('\n').toStdString();
    const ReportJob& voiding = f.ui.reports.first();
    EXPECT_FALSE(voiding.printButton);
    EXPECT_EQ(voiding.templateFile, "FjLista7.frf");
    EXPECT_EQ(voiding.variables.value("v_ervenyteleniti").toString(),
              "Érvényteleníti a 20260011 számú bizonylatot.");
    EXPECT_TRUE(voiding.pageTexts.first().contains("Érvényteleníti a 20260011 számú bizonylatot."));
    EXPECT_EQ(f.data().query("ZQ10").text("f_bszam"), "20260005");
    EXPECT_EQ(list.orderLabel(), "A lista, \"Bszám\" szerint");

    // Printing from the list marks this ticket, and the list still returns to 20260005.
    ASSERT_TRUE(f.data().query("ZQ10").locate("f_bszam", "20260012", false, false));
    button(list, "Nyomtat")->click();
    ASSERT_EQ(f.ui.reports.size(), 2);
    EXPECT_TRUE(f.ui.reports.last().printButton);
    EXPECT_EQ(printMark(f, "20260012"), "I");
    EXPECT_EQ(f.data().query("ZQ10").text("f_bszam"), "20260005");
    EXPECT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join('\n').toStdString();
}

// The printed document: three copies, each on its own page, with every block; read back from
// the PDF the printer would get.
TEST(TicketOutput, ThePrintedDocumentCarriesEveryBlockInThreeCopies) {
    AppFixture f(true);
    f.chooseBuyer("1");
    copyTemplates(f);
    const ReportJob& job = output(f, "20260001", "Nyomtat");
    // The demo ticket's document fits on one page per copy, so page n holds copy n + 1.
    ASSERT_EQ(job.pageTexts.size(), 3);
    for (int copy = 0; copy < 3; ++copy) {
        const QString& page = job.pageTexts.at(copy);
        SCOPED_TRACE(copy);
        EXPECT_TRUE(page.contains(copyNames[copy]));
        // Each block is searched for after the one before it. When a block is missing, the
        // position stays put, so the later blocks are still checked in order. The line reads 12,35
        // t × 78 000 = 963 300, 7 % gives 67 431, the total is 1 030 731, and cash makes it 1 030
        // 730.
        int at = -1;
        // The blocks in order: title, buyer, producer, dates, lines, totals, receipt, statement.
        for (const char* text :
             {"FELVÁSÁRLÁSI JEGY", "Sorszám: 20260001",
              "A bizonylatot kibocsátó átvevö adóalany (felvásárló)",
              "A mezögazdasági tevékenységet folytató adóalany (östermelö)", "Neve: Kovács János",
              "Adószáma: 71689766-1-03", "Kiállítás kelte: 2026.01.12",
              "A felvásárolt termék megnevezése és TESZOR",
              "Étkezési búza 10019900 12,35 t 78 000 963 300 7 % 67 431 1 030 731",
              "Összesen: 963 300 67 431 1 030 731", "Kifizetendö: 1 030 730 Ft",
              "azaz egymillió-harmincezer-hétszázharminc  00/100 Forint",
              "A vételár összegét 1030730 Ft -ot, azaz", "Nyilatkozat: Kijelentem",
              "Az általam forgalmazott zöldség-gyümölcs",
              "a mezögazd. tevék. folytató adóalany aláirása  "}) {
            const int found = static_cast<int>(page.indexOf(QString::fromUtf8(text), at + 1));
            EXPECT_GT(found, at) << text;
            if (found > at) at = found;
        }
    }

    const QString pdf = oneSpaced(pdfText(*job.pageModel, f.folder()));
    for (const QString& name : copyNames) EXPECT_TRUE(pdf.contains(name)) << name.toStdString();
    // Six means two per copy: the amount in words under the figures and again in the receipt.
    EXPECT_EQ(pdf.count("egymillió-harmincezer-hétszázharminc 00/100 Forint"),
              6);  // figures' words and receipt
    EXPECT_EQ(pdf.count("Kijelentem, hogy a termék saját gazdaságomban előállított mezőgazdasági "
                        "termék, és különleges "
                        "jogállású mezőgazdasági termelőnek minősülök."),
              3);
    EXPECT_EQ(pdf.count("(Szja tv. 5. melléklet 6. pont)"), 3);
}

// A long ticket goes on to the next page with the column heads repeated; every copy starts
// on a page of its own and ends with the totals.
TEST(TicketOutput, ALongTicketContinuesWithTheColumnHeads) {
    AppFixture f(true);
    f.chooseBuyer("1");
    copyTemplates(f);
    // The first line plus the 44 added below make 45 lines of 1 000 with no surcharge, so the
    // totals read 45 000, 0 and 45 000.
    insert(f, {"20269001", false, 0, 0, 0, 1, 1000});
    for (int i = 2; i <= 45; ++i) {
        f.exec(QStringLiteral("INSERT INTO FJSOR (S_BSZAM, S_MEGNEVEZES, S_VTSZ, S_BRUTTO, S_MEGY, "
                              "S_EAR, S_KOMPMERTEKE, S_AKOD) "
                              "VALUES ('20269001', 'Tétel %1', '10019900', 1, 'kg', 1000, 0, '1')")
                   .arg(i));
    }
    const ReportJob& job = output(f, "20269001", "Megtekint");
    // Two pages per copy; the continuation page of one copy comes before the next copy's first
    // page.
    ASSERT_EQ(job.pageTexts.size(), 6);
    for (int copy = 0; copy < 3; ++copy) {
        SCOPED_TRACE(copy);
        const QString& first = job.pageTexts.at(2 * copy);
        const QString& next = job.pageTexts.at(2 * copy + 1);
        EXPECT_TRUE(first.contains(copyNames[copy]));
        EXPECT_TRUE(first.startsWith("FELVÁSÁRLÁSI JEGY"));
        EXPECT_TRUE(next.startsWith("A felvásárolt termék megnevezése és TESZOR"))
            << next.toStdString();
        // The trailing space keeps "Tétel 2" from matching "Tétel 20" to "Tétel 29".
        EXPECT_TRUE(first.contains("Tétel 2 "));
        EXPECT_TRUE(next.contains("Tétel 45"));
        EXPECT_TRUE(next.contains("Összesen: 45 000 0 45 000"));
        EXPECT_TRUE(
            next.contains(QStringLiteral("20269001 - %1. példány - 2/2. oldal").arg(copy + 1)));
        // The totals appear only on a copy's last page.
        EXPECT_FALSE(first.contains("Összesen:"));
    }
}
