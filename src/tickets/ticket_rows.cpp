/*
 * Runs the ticket entry's SQL on named pool queries of TData: it reads a ticket's lines and
 * producer, sums lines per ticket or per producer, counts and deletes lines, locks a line and
 * writes headers. ZQ21 and ZQ11 are each shared by several functions, so a call replaces whatever
 * result an earlier call left in that query. For example, ticketLineCount overwrites the sums
 * ticketLineSums left in ZQ21. The writes and updateTicketAmounts work inside a transaction the
 * caller opened, and lockTicketLine starts one when none is open. The order of lineColumns fixes
 * the positions in the lists that ticketLineValues and lockTicketLine return, so the two compare
 * element by element.
 */
#include "tickets/ticket_rows.h"

#include <iterator>

#include "data/database.h"
#include "data/query.h"
#include "data/tdata.h"
#include "tickets/ticket_amounts.h"
#include "tickets/ticket_recheck.h"

namespace {
// Every stored column of FjSor (the computed ones follow from these).
const char* const lineColumns[] = {
    "ID_FJSOR", "S_BSZAM", "S_TERMEKKOD",   "S_MEGNEVEZES", "S_VTSZ", "S_LEVONSZAZ", "S_BRUTTO",
    "S_MEGY",   "S_EAR",   "S_KOMPMERTEKE", "S_AKOD",       "S_SZJA", "S_BIZONYLAT"};
}  // namespace

void openTicketLines(TData& data, const QString& number) {
    data.query("ZQ20").reopen(
        QStringLiteral("SELECT * FROM FjSor WHERE s_Bszam= :p1 ORDER BY ID_fjsor"),
        {{"p1", Value::text(number)}});
}

void openProducerByCode(TData& data, const QString& producerCode) {
    data.query("ZQ31").reopen(QStringLiteral("SELECT * FROM ostermelo WHERE o_kod = :p1"),
                              {{"p1", Value::text(producerCode)}});
}

LineSums ticketLineSums(TData& data, const QString& number) {
    Query& sums = data.query("ZQ21");
    // The WHERE fixes s_Bszam, so the GROUP BY gives at most one row; the three sums are read from
    // it by their aliases.
    sums.reopen({QStringLiteral("SELECT s_bszam, SUM(s_felvar) AS far, SUM(s_kompfelar) AS kfelar, "
                                "SUM(s_vetelar) AS var"),
                 QStringLiteral("FROM Fjsor WHERE s_Bszam= :p1 GROUP BY s_Bszam")},
                {{"p1", Value::text(number)}});
    return {sums.number("far"), sums.number("kfelar"), sums.number("var")};
}

LineSums producerLineSums(TData& data, const QString& producerCode) {
    Query& producer = data.query("ZQ22");
    // The inner joins count a line only when its number has a header and that header's producer
    // code has a row in Ostermelo.
    producer.reopen(
        {QStringLiteral("SELECT f_ostermkod, SUM(s_felvar) AS far1, SUM(s_kompfelar) AS kfelar1, "
                        "SUM(s_vetelar) AS var1"),
         QStringLiteral("FROM Fjsor JOIN Fjfej ON Fjfej.f_Bszam = Fjsor.s_Bszam"),
         QStringLiteral("JOIN Ostermelo ON Fjfej.f_ostermkod = Ostermelo.o_Kod"),
         QStringLiteral("WHERE FjFej.f_ostermkod = :p1 GROUP BY f_ostermkod")},
        {{"p1", Value::text(producerCode)}});
    return {producer.number("far1"), producer.number("kfelar1"), producer.number("var1")};
}

int ticketLineCount(TData& data, const QString& number) {
    Query& count = data.query("ZQ21");
    count.reopen(
        QStringLiteral(
            "SELECT s_bszam, count(s_bszam) AS sdb FROM Fjsor WHERE s_Bszam= :p1 GROUP BY s_Bszam"),
        {{"p1", Value::text(number)}});
    return int(count.integer("sdb"));
}

int unsavedLineCount(TData& data, const QString& number, int afterLineId) {
    Query& q = data.query("ZQ21");
    q.reopen(QStringLiteral("SELECT count(*) AS db FROM Fjsor WHERE s_Bszam = :p1 AND ID_fjsor > "
                            ":p2 AND NOT EXISTS "
                            "(SELECT 1 FROM FjFej WHERE f_bszam = :p1)"),
             {{"p1", Value::text(number)}, {"p2", Value::integer(afterLineId)}});
    const int count = int(q.integer(QStringLiteral("db")));
    // Closed so that ZQ21 holds no result afterwards.
    q.close();
    return count;
}

void deleteTicketLine(TData& data, std::int64_t lineId) {
    // Matches by ID alone and does not check the row count.
    data.query("ZQ21").reexecute(QStringLiteral("DELETE FROM Fjsor WHERE ID_fjsor = :p1"),
                                 {{"p1", Value::integer(lineId)}});
}

QStringList ticketLineValues(const Query& row) {
    QStringList values;
    for (const char* column : lineColumns) values << row.text(QString::fromLatin1(column));
    return values;
}

QStringList lockTicketLine(TData& data, std::int64_t lineId) {
    Database& db = data.database();
    if (!db.inTransaction()) db.startTransaction();
    QStringList columns;
    for (const char* column : lineColumns) columns << QString::fromLatin1(column);
    // The column list is built from lineColumns, so the values come back in the order
    // ticketLineValues gives them.
    const auto cursor = db.open(QStringLiteral("SELECT %1 FROM FjSor WHERE ID_FJSOR = ? WITH LOCK")
                                    .arg(columns.join(QStringLiteral(", "))),
                                {Value::integer(lineId)});
    QStringList values;
    // A missing line leaves the list empty, which tells the caller the line was deleted.
    if (cursor->next()) {
        for (int c = 0; c < int(std::size(lineColumns)); ++c) values << cursor->current(c).asText();
    }
    return values;
}

void updateTicketAmounts(TData& data, std::int64_t headerId) {
    Query& q = data.query("ZQ11");
    // Only the header's payment settings are read here. The amounts come from the line sums as
    // they stand in this transaction.
    q.reopen(QStringLiteral("SELECT f_bszam, f_szja, f_jarulszaz, f_levonas, f_utal FROM FjFej "
                            "WHERE ID_FjFej = :p1"),
             {{"p1", Value::integer(headerId)}});
    // An unknown ID leaves the header table untouched.
    if (q.isEmpty()) {
        q.close();
        return;
    }
    const QString number = q.text("f_bszam");
    const double szja = q.number("f_szja");
    const double contribution = q.number("f_jarulszaz");
    const double deduction = q.number("f_levonas");
    // Transfer only when f_utal is exactly "x"; any other text counts as cash.
    const bool transfer = q.text("f_utal") == QLatin1String("x");
    // Closed before ticketLineSums reopens ZQ21 and before ZQ11 is reused for the UPDATE.
    q.close();
    const TicketAmounts amounts =
        ticketAmounts(ticketLineSums(data, number).price, szja, contribution, deduction, transfer);
    // f_sumvar takes the ticket total and f_muvktg the payable amount as an integer.
    q.reexecute(
        QStringLiteral("UPDATE FjFej SET f_sumvar = :p1, f_muvktg = :p2 WHERE ID_FjFej = :p3"),
        {{"p1", Value::real(amounts.ticketTotal)},
         {"p2", Value::integer(amounts.payable)},
         {"p3", Value::integer(headerId)}});
}

QStringList savedTicketHeader(TData& data, std::int64_t headerId) {
    Query& q = data.query("ZQ11");
    q.reopen(QStringLiteral("SELECT * FROM FjFej WHERE ID_FjFej = :p1"),
             {{"p1", Value::integer(headerId)}});
    const QStringList values = q.isEmpty() ? QStringList() : ticketHeaderValues(q);
    q.close();
    return values;
}

void insertTicketHeader(TData& data, const TicketHeader& header) {
    Query& q = data.query("ZQ11");
    // Closed and cleared first so that no earlier statement or result in ZQ11 remains in the text
    // that addSql builds up.
    q.close();
    q.clearSql();
    q.addSql(
        QStringLiteral("INSERT INTO FjFej ( f_bszam, f_akod, f_ostermkod, f_kelt, f_szja, "
                       "f_megj, f_felvkelt,"));
    q.addSql(
        QStringLiteral("f_fizkelt, f_utal, f_nyilatk, f_levonas, f_jarulszaz, "
                       "f_muvktg, f_tipus, f_sumvar )"));
    q.addSql(
        QStringLiteral("VALUES ( :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, "
                       ":p12, :p13, :p14, :p15 )"));
    // The parameters are bound by name, so the order of the bind calls does not matter.
    q.bindText("p1", header.number);
    q.bindText("p2", header.buyerCode);
    q.bindText("p3", header.producerCode);
    q.bindDate("p4", header.issued);
    q.bindNumber("p5", header.szja);
    q.bindText("p6", header.note);
    q.bindDate("p7", header.purchased);
    q.bindDate("p8", header.paid);
    q.bindText("p9", header.transfer);
    q.bindText("p10", header.statement);
    q.bindNumber("p11", header.deduction);
    q.bindNumber("p12", header.contribution);
    q.bindNumber("p13", header.payable);
    // Type "1" is fixed here, whatever the entry typed.
    q.bindText("p14", QStringLiteral("1"));
    q.bindDouble("p15", header.total);
    q.execSql();
}

void updateTicketHeader(TData& data, const TicketHeader& header) {
    Query& q = data.query("ZQ11");
    q.close();
    q.clearSql();
    // p0 serves both the SET and the WHERE, so the header's ID is written back unchanged. F_TIPUS
    // is absent from the SET, so the header keeps its type.
    q.addSql(
        QStringLiteral("UPDATE FjFej SET ID_fjFej = :p0, f_bszam = :p1, "
                       "f_akod = :p2, f_ostermkod = :p3,"));
    q.addSql(
        QStringLiteral("f_kelt = :p4, f_szja = :p5, f_megj = :p6, f_prn = :p7, f_felvkelt = "
                       ":p8, f_fizkelt = :p9,"));
    q.addSql(
        QStringLiteral("f_utal = :p10, f_nyilatk = :p11, f_levonas = :p12, f_jarulszaz = "
                       ":p13, f_muvktg = :p14,"));
    q.addSql(QStringLiteral("f_sumvar = :p15 WHERE ID_fjFej = :p0"));
    q.bindText("p1", header.number);
    q.bindText("p2", header.buyerCode);
    q.bindText("p3", header.producerCode);
    q.bindDate("p4", header.issued);
    q.bindNumber("p5", header.szja);
    q.bindText("p6", header.note);
    q.bindText("p0", header.id);
    q.bindText("p7", QStringLiteral(" "));  // a changed ticket counts as not printed again
    q.bindDate("p8", header.purchased);
    q.bindDate("p9", header.paid);
    q.bindText("p10", header.transfer);
    q.bindText("p11", header.statement);
    q.bindNumber("p12", header.deduction);
    q.bindNumber("p13", header.contribution);
    q.bindNumber("p14", header.payable);
    q.bindDouble("p15", header.total);
    q.execSql();
}
