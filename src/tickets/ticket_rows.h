#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class Query;
class TData;

// The statements of the ticket entry, beside the rows they read and write. Each runs on the pool
// query the entry has always used and leaves it open on its result, so the grids, the producer
// displays and anything reading those queries afterwards see what they saw before.

// Purchase price, compensation surcharge and price paid summed over lines (0 without lines).
struct LineSums {
    double purchasePrice = 0;  // s_felvar
    double compensation = 0;   // s_kompfelar
    double price = 0;          // s_vetelar
};

// The ticket's lines, in ZQ20 in order of entry: what the entry's line grid shows.
void openTicketLines(TData& data, const QString& number);

// The producer with the code, in ZQ31 (no row for an empty or unknown code).
void openProducerByCode(TData& data, const QString& producerCode);

// The sums of the lines under the document number, in ZQ21.
LineSums ticketLineSums(TData& data, const QString& number);

// The sums of the lines of every ticket of the producer, in ZQ22. Only tickets whose producer is
// in the producer table count.
LineSums producerLineSums(TData& data, const QString& producerCode);

// How many lines the document number has, in ZQ21.
int ticketLineCount(TData& data, const QString& number);

// How many lines sit under the number with an ID above `afterLineId` while no header carries the
// number: the lines a new entry saved before its ticket is saved. In ZQ21, closed afterwards.
int unsavedLineCount(TData& data, const QString& number, int afterLineId);

// Deletes one line by its ID, in ZQ21, in the open transaction.
void deleteTicketLine(TData& data, std::int64_t lineId);

// A line's stored columns as texts, from the current row of `row` (a query over FjSor).
QStringList ticketLineValues(const Query& row);

// Reads the line with `lineId` again with a row lock in the open transaction (started when none
// is) and returns its stored columns as ticketLineValues gives them; empty when no line has the
// ID (deleted meanwhile). Another desk's uncommitted write of the line fails it with DbError.
QStringList lockTicketLine(TData& data, std::int64_t lineId);

// Inside a write that changed the lines of the saved ticket `headerId`: its total (f_sumvar) and
// payable amount (f_muvktg) follow the lines as they stand in this transaction, with the header's
// stored SZJA, contribution, deduction and payment mode, as the entry's "OK" computes them. So the
// line is committed with a header that adds up. In ZQ11 and ZQ21; nothing when no header has the
// ID.
void updateTicketAmounts(TData& data, std::int64_t headerId);

// The header with `headerId` as ticketHeaderValues gives it, read in the open transaction; empty
// when there is none. In ZQ11, closed afterwards.
QStringList savedTicketHeader(TData& data, std::int64_t headerId);

// A ticket header as the entry writes it: the texts as typed (dates "yyyy.mm.dd", numbers with
// "," as decimal separator), checked by the entry before the write; a text that is not a date or
// a number throws ConversionError.
struct TicketHeader {
    QString id;            // ID_FJFEJ: the header to change; unused by the insert
    QString number;        // f_bszam
    QString buyerCode;     // f_akod
    QString producerCode;  // f_ostermkod
    QString issued;        // f_kelt
    QString szja;          // f_szja
    QString note;          // f_megj
    QString purchased;     // f_felvkelt
    QString paid;          // f_fizkelt
    QString transfer;      // f_utal: "x" by transfer, " " in cash
    QString statement;     // f_nyilatk
    QString deduction;     // f_levonas
    QString contribution;  // f_jarulszaz
    QString payable;       // f_muvktg: the payable amount as a whole number
    double total = 0;      // f_sumvar: the sum of the lines' prices paid
};

// Writes a new purchase ticket's header (type "1") in ZQ11, in the open transaction.
void insertTicketHeader(TData& data, const TicketHeader& header);

// Writes the changed header over the one with `header.id` in ZQ11, in the open transaction; the
// changed ticket counts as not printed.
void updateTicketHeader(TData& data, const TicketHeader& header);
