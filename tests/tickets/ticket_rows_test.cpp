// The ticket entry's statements on the demo data: the sums and counts the entry shows and checks,
// the lines and producer it opens, the line it deletes and the header it writes.
#include <gtest/gtest.h>

#include <QStringList>

#include "data/database.h"
#include "data/errors.h"
#include "data/query.h"
#include "data/tdata.h"
#include "support/data_fixture.h"
#include "tickets/ticket_rows.h"

namespace {

// The first row of a SELECT with one parameter, its columns as texts.
QStringList firstRow(DataFixture& f, const QString& sql, const QString& param) {
    auto cursor = f.data().database().open(sql, {Value::text(param)});
    QStringList row;
    if (!cursor->next()) return row;
    for (int i = 0; i < cursor->fieldNames().size(); ++i) row << cursor->current(i).asText();
    while (cursor->next()) {
    }
    return row;
}

const QString headerColumns = QStringLiteral(
    "SELECT f_bszam, f_akod, f_ostermkod, f_kelt, f_szja, f_megj, f_felvkelt, f_fizkelt, f_utal, "
    "f_nyilatk, f_levonas, f_jarulszaz, f_muvktg, f_tipus, f_sumvar, f_prn FROM FjFej WHERE "
    "f_bszam = ?");

// Writes and commits a line under `number`: 100 kg at 200 with 12 % compensation surcharge.
void addLine(DataFixture& f, const QString& number) {
    f.exec(QStringLiteral("INSERT INTO FJSOR (S_BSZAM, S_TERMEKKOD, S_MEGNEVEZES, S_BRUTTO, "
                          "S_MEGY, S_EAR, S_KOMPMERTEKE, S_AKOD) VALUES ('%1', '8', 'Meggy', 100, "
                          "'kg', 200, 12, '1')")
               .arg(number));
}

struct TicketCase {
    const char* number;
    double purchasePrice;
    double compensation;
    double price;
    int lines;
};

// Demo tickets: sums are over the number alone, whoever's ticket it is.
const TicketCase ticketCases[] = {
    {"20260001", 963300, 67431, 1030731, 1},              // one line
    {"20260010", 3738957.6, 261727.032, 4000684.632, 2},  // weight deducted on both lines
    {"20260011", 977500, 117300, 1094800, 4},             // voided by 20260013
    {"20260013", -977500, -117300, -1094800, 4},          // the voiding: negative quantities
    {"30260002", 331200, 33984, 365184, 2},               // the second buyer's ticket
    {"20269999", 0, 0, 0, 0},                             // no such number
};

struct ProducerCase {
    const char* code;
    double purchasePrice;
    double compensation;
    double price;
};

const ProducerCase producerCases[] = {
    {"1", 963300, 67431, 1030731},  // one ticket
    {"12", 0, 0, 0},                // a ticket and its voiding cancel out
    {"4", 0, 0, 0},                 // a producer without tickets
    {"", 0, 0, 0},                  // no producer chosen yet
};

void expectSums(const LineSums& sums, double purchasePrice, double compensation, double price) {
    EXPECT_NEAR(sums.purchasePrice, purchasePrice, 1e-6);
    EXPECT_NEAR(sums.compensation, compensation, 1e-6);
    EXPECT_NEAR(sums.price, price, 1e-6);
}

}  // namespace

TEST(TicketRows, SumsAndLineCountsOfDemoTickets) {
    DataFixture f(true);
    for (const TicketCase& c : ticketCases) {
        SCOPED_TRACE(c.number);
        expectSums(ticketLineSums(f.data(), c.number), c.purchasePrice, c.compensation, c.price);
        EXPECT_EQ(ticketLineCount(f.data(), c.number), c.lines);
    }
    for (const ProducerCase& c : producerCases) {
        SCOPED_TRACE(c.code);
        expectSums(producerLineSums(f.data(), c.code), c.purchasePrice, c.compensation, c.price);
    }
    // The sums stay in their queries for whatever reads them next.
    ticketLineSums(f.data(), "20260002");
    EXPECT_EQ(f.data().query("ZQ21").text("s_bszam"), "20260002");
    producerLineSums(f.data(), "3");
    EXPECT_EQ(f.data().query("ZQ22").text("f_ostermkod"), "3");
}

// A second ticket of producer 1 adds to its sums only once its header names the producer, and
// only while the producer is in the producer table.
TEST(TicketRows, ProducerSumsFollowTheHeadersOfTheProducersTickets) {
    DataFixture f(true);
    addLine(f, "20260014");
    addLine(f, "20260014");
    expectSums(producerLineSums(f.data(), "1"), 963300, 67431, 1030731);

    f.exec(
        "INSERT INTO fjfej (f_bszam, f_akod, f_ostermkod, f_tipus) VALUES ('20260014', '1', "
        "'1', '1')");
    expectSums(producerLineSums(f.data(), "1"), 963300 + 40000, 67431 + 4800, 1030731 + 44800);

    f.exec("UPDATE ostermelo SET o_kod = '99' WHERE o_kod = '1'");
    expectSums(producerLineSums(f.data(), "1"), 0, 0, 0);
}

TEST(TicketRows, LinesOfANewEntryBeforeItsHeaderIsSaved) {
    DataFixture f(true);
    addLine(f, "20260014");
    addLine(f, "20260014");
    addLine(f, "20260015");  // another entry's line
    const int first =
        f.scalar("SELECT min(id_fjsor) FROM fjsor WHERE s_bszam = '20260014'").toInt();
    const int second =
        f.scalar("SELECT max(id_fjsor) FROM fjsor WHERE s_bszam = '20260014'").toInt();

    EXPECT_EQ(unsavedLineCount(f.data(), "20260014", 0), 2);
    EXPECT_EQ(unsavedLineCount(f.data(), "20260014", first), 1);  // only lines above the ID
    EXPECT_EQ(unsavedLineCount(f.data(), "20260014", second), 0);
    EXPECT_EQ(unsavedLineCount(f.data(), "20260001", 0), 0);  // lines under a header are saved
    EXPECT_FALSE(f.data().query("ZQ21").active());

    openTicketLines(f.data(), "20260014");
    Query& lines = f.data().query("ZQ20");
    EXPECT_EQ(lines.integer("ID_fjsor"), first);  // in order of entry
    lines.last();
    EXPECT_EQ(lines.recNo(), 1);
    EXPECT_EQ(lines.integer("ID_fjsor"), second);

    deleteTicketLine(f.data(), first);
    EXPECT_EQ(ticketLineCount(f.data(), "20260014"), 1);
    EXPECT_EQ(ticketLineCount(f.data(), "20260015"), 1);
    f.data().rollback();  // not committed by the deletion
    EXPECT_EQ(ticketLineCount(f.data(), "20260014"), 2);
}

TEST(TicketRows, ProducerOpensByItsCode) {
    DataFixture f(true);
    openProducerByCode(f.data(), "3");
    const Query& producer = f.data().query("ZQ31");
    ASSERT_FALSE(producer.isEmpty());
    EXPECT_EQ(producer.text("o_nev"), "Szabó István");
    openProducerByCode(f.data(), "");
    EXPECT_TRUE(f.data().query("ZQ31").isEmpty());
}

TEST(TicketRows, HeaderInsertAndUpdateRoundTrip) {
    DataFixture f(true);
    TicketHeader header;
    header.number = "20260014";
    header.buyerCode = "1";
    header.producerCode = "3";
    header.issued = "2026.11.02";
    header.szja = "15";
    header.note = "Első szállítás";
    header.purchased = "2026.11.02";
    header.paid = "2026.11.10";
    header.transfer = "x";
    header.statement = "Saját termés.";
    header.deduction = "1500,5";
    header.contribution = "2";
    header.payable = "123455";
    header.total = 130000.25;

    // A text that is no date stops the write before anything is written.
    TicketHeader wrongDate = header;
    wrongDate.paid = "2026.13.40";
    EXPECT_THROW(insertTicketHeader(f.data(), wrongDate), ConversionError);
    EXPECT_EQ(f.scalar("SELECT count(*) FROM fjfej WHERE f_bszam = '20260014'"), "0");

    insertTicketHeader(f.data(), header);
    f.data().commit();
    EXPECT_EQ(firstRow(f, headerColumns, "20260014"),
              (QStringList{"20260014", "1", "3", "2026.11.02", "15", "Első szállítás", "2026.11.02",
                           "2026.11.10", "x", "Saját termés.", "1500,5", "2", "123455", "1",
                           "130000,25", ""}));

    // Printed meanwhile: the change counts as not printed again.
    f.exec("UPDATE fjfej SET f_prn = 'I' WHERE f_bszam = '20260014'");
    const QStringList demoTicket = firstRow(f, headerColumns, "20260001");
    TicketHeader changed = header;
    changed.id = f.scalar("SELECT id_fjfej FROM fjfej WHERE f_bszam = '20260014'");
    changed.producerCode = "5";
    changed.issued = "2026.11.03";
    changed.szja = "0";
    changed.note = "";
    changed.purchased = "2026.11.03";
    changed.paid = "2026.11.03";
    changed.transfer = " ";
    changed.statement = " ";
    changed.deduction = "0";
    changed.contribution = "0,5";
    changed.payable = "98765";
    changed.total = 98765.5;
    updateTicketHeader(f.data(), changed);
    f.data().commit();
    EXPECT_EQ(firstRow(f, headerColumns, "20260014"),
              (QStringList{"20260014", "1", "5", "2026.11.03", "0", "", "2026.11.03", "2026.11.03",
                           " ", " ", "0", "0,5", "98765", "1", "98765,5", " "}));
    EXPECT_EQ(firstRow(f, headerColumns, "20260001"), demoTicket);
    EXPECT_EQ(f.scalar("SELECT count(*) FROM fjfej"), "16");
}

// The demo tickets' amounts were written by the entry's "OK": computed again from the lines and
// the stored header they come out the same, in cash (rounded to 5) and by transfer, with SZJA,
// member contribution and deduction. A line change moves them, in the open transaction only.
TEST(TicketRows, HeaderAmountsFollowTheLines) {
    DataFixture f(true);
    const char* tickets[] = {"20260001", "20260002", "20260004",
                             "20260010", "30260001", "30260002"};
    const QString amounts = QStringLiteral(
        "SELECT CAST(f_sumvar AS NUMERIC(18, 3)) || '|' || CAST(f_muvktg AS BIGINT) FROM fjfej "
        "WHERE f_bszam = '%1'");
    const QString id = QStringLiteral("SELECT id_fjfej FROM fjfej WHERE f_bszam = '%1'");
    for (const char* number : tickets) {
        SCOPED_TRACE(number);
        const QString stored = f.scalar(amounts.arg(number));
        f.exec(QStringLiteral("UPDATE fjfej SET f_sumvar = 0, f_muvktg = 0 WHERE f_bszam = '%1'")
                   .arg(number));
        updateTicketAmounts(f.data(), f.scalar(id.arg(number)).toLongLong());
        EXPECT_EQ(f.scalar(amounts.arg(number)), stored);
    }

    // 20260004: cash, deduction 1500; its first line goes from 3480 kg to 100 kg.
    f.data().commit();
    f.data().database().execute(
        QStringLiteral("UPDATE fjsor SET s_brutto = 100 WHERE id_fjsor = 6"), {});
    updateTicketAmounts(f.data(), f.scalar(id.arg("20260004")).toLongLong());
    EXPECT_EQ(f.scalar(amounts.arg("20260004")), "219520.000|218020");  // 15 680 + 203 840
    EXPECT_EQ(savedTicketHeader(f.data(), f.scalar(id.arg("20260004")).toLongLong()).value(18),
              "219520");
    f.data().rollback();
    EXPECT_EQ(f.scalar(amounts.arg("20260004")), "749504.000|748005");
    EXPECT_TRUE(savedTicketHeader(f.data(), 999999).isEmpty());
}
