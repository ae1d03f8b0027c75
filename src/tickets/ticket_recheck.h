#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class Query;
class TData;

// What a write to a saved ticket relies on, read again inside the write's transaction. Another
// desk may have printed, voided, changed or deleted the ticket since a screen here loaded it; the
// write then stops before it touches anything.
enum class TicketChange { None, Gone, Printed, Voided, Changed };

// The header's stored columns as texts, from the current row of `row` (a query over FjFej).
QStringList ticketHeaderValues(const Query& row);

// Reads the header with `ID_FJFEJ = id` again with a row lock (another desk's save holds the row
// for moments: that long is waited for; a longer hold fails with DbError) and tells how it
// differs from `loaded`, the values the screen loaded.
TicketChange recheckTicket(TData& data, qint64 id, const QStringList& loaded);

// None when `header` (as ticketHeaderValues gives it) is a ticket a voiding may cancel: printed,
// of type "1", not voided; else Voided or Changed.
TicketChange notVoidable(const QStringList& header);

// "A(z) N felvásárlási jegyet időközben kinyomtatták!", and so on; "" for None.
QString ticketChangeText(TicketChange change, const QString& number);
