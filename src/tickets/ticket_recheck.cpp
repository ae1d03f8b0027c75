/*
 * Rereads a ticket header under a row lock and classifies how it differs from the texts a screen
 * loaded, so a write can stop before it touches a ticket another desk has changed.
 * ticketHeaderValues and recheckTicket both walk headerColumns in the same order, so their lists
 * compare element by element, and the index constants pick fields out of that order. recheckTicket
 * starts a transaction when none is open and leaves it open, so the lock lasts until the caller
 * commits or rolls back.
 */
#include "tickets/ticket_recheck.h"

#include <QThread>

#include "data/errors.h"
#include "data/query.h"
#include "data/tdata.h"

namespace {
// Every stored column of FjFej (the computed ones follow from these).
const char* const headerColumns[] = {
    "ID_FJFEJ", "F_BSZAM", "F_OSTERMKOD", "F_KELT",    "F_FELVKELT", "F_FIZKELT", "F_UTAL",
    "F_PRN",    "F_SZJA",  "F_JARULSZAZ", "F_LEVONAS", "F_MEGJ",     "F_NYILATK", "F_AKOD",
    "F_MUVKTG", "F_TIPUS", "F_ERVENYT",   "F_PIPA",    "F_SUMVAR"};
// Positions in headerColumns: F_PRN is entry 7, F_TIPUS entry 15 and F_ERVENYT entry 16, counting
// from 0. Reordering the array means changing these.
constexpr int printedColumn = 7;
constexpr int typeColumn = 15;
constexpr int voidedByColumn = 16;

// A waiting lock is tried again this often, 50 ms apart: as long as a save holds a row.
constexpr int lockAttempts = 10;
}  // namespace

QStringList ticketHeaderValues(const Query& row) {
    QStringList values;
    for (const char* column : headerColumns) values << row.text(QString::fromLatin1(column));
    return values;
}

TicketChange recheckTicket(TData& data, qint64 id, const QStringList& loaded) {
    Database& db = data.database();
    if (!db.inTransaction()) db.startTransaction();
    QString sql = QStringLiteral("SELECT ");
    for (const char* column : headerColumns) {
        if (column != headerColumns[0]) sql += QStringLiteral(", ");
        sql += QString::fromLatin1(column);
    }
    sql += QStringLiteral(" FROM FjFej WHERE ID_FJFEJ = ? WITH LOCK");
    QStringList now;
    // A DbError on the last of the lockAttempts tries propagates; each earlier one waits 50 ms, so
    // 9 waits let a hold of about 450 ms pass.
    for (int attempt = 1;; ++attempt) {
        try {
            const auto cursor = db.open(sql, {Value::integer(id)});
            // Cleared on every try so that values read before a failure never pile up in front of
            // the next read.
            now.clear();
            if (cursor->next()) {
                for (int c = 0; c < int(std::size(headerColumns)); ++c)
                    now << cursor->current(c).asText();
            }
            break;
        } catch (const DbError&) {
            if (attempt == lockAttempts) throw;
            QThread::msleep(50);
        }
    }
    // No row means the header was deleted; an empty list never equals a loaded one.
    if (now.isEmpty()) return TicketChange::Gone;
    if (now == loaded) return TicketChange::None;
    // The size check keeps the indexing below in range when `loaded` has a different length, such
    // as an empty list. That case falls through to Changed.
    if (loaded.size() == now.size()) {
        // Voided is tested before Printed, so a ticket both printed and voided meanwhile reports
        // Voided. A voided-by value that was cleared does not count as voided.
        if (now[voidedByColumn].trimmed() != loaded[voidedByColumn].trimmed() &&
            !now[voidedByColumn].trimmed().isEmpty())
            return TicketChange::Voided;
        if (now[printedColumn] == QLatin1String("I") && loaded[printedColumn] != QLatin1String("I"))
            return TicketChange::Printed;
    }
    return TicketChange::Changed;
}

TicketChange notVoidable(const QStringList& header) {
    // Any wrong length, an empty list included, counts as Gone.
    if (header.size() != int(std::size(headerColumns))) return TicketChange::Gone;
    if (!header[voidedByColumn].trimmed().isEmpty()) return TicketChange::Voided;
    if (header[typeColumn] != QLatin1String("1") || header[printedColumn] != QLatin1String("I"))
        return TicketChange::Changed;
    return TicketChange::None;
}

QString ticketChangeText(TicketChange change, const QString& number) {
    const QString what = [change] {
        switch (change) {
            case TicketChange::None:
                return QString();
            case TicketChange::Gone:
                return QStringLiteral("törölték");
            case TicketChange::Printed:
                return QStringLiteral("kinyomtatták");
            case TicketChange::Voided:
                return QStringLiteral("érvénytelenítették");
            case TicketChange::Changed:
                return QStringLiteral("egy másik gépen módosították");
        }
        return QString();
    }();
    // Only None maps to an empty fragment, and it yields the empty message.
    if (what.isEmpty()) return {};
    return QStringLiteral("A(z) %1 felvásárlási jegyet időközben %2!").arg(number.trimmed(), what);
}
