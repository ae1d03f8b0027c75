/*
 * Runs the row statements of the producer and product registers, each in the register's own pool
 * query. Deletions commit at once through committed. committed starts a transaction only when none
 * is open, commits or rolls back according to the flag the statements return, and on any exception
 * rolls back quietly and rethrows. deleteProducer locks the producer row first, retrying while
 * another desk's save holds it, then checks the tickets and deletes only when none names the
 * producer.
 */
#include "registers/register_rows.h"

#include <QThread>

#include "data/errors.h"
#include "data/tdata.h"

namespace {
// A row another desk's save holds is tried again this often, 50 ms apart: as long as a save
// holds it.
constexpr int lockAttempts = 10;

// Commits the statements' work at once, or rolls it back and throws.
template <class Fn>
auto committed(TData& data, Fn&& statements) {
    try {
        // An already open transaction is joined, so the commit or rollback below also ends work
        // started before this call.
        if (!data.inTransaction()) data.startTransaction();
        // The statements return a pair: first is the value handed back, second picks commit (true)
        // or rollback (false).
        auto outcome = std::forward<Fn>(statements)();
        if (outcome.second)
            data.commit();
        else
            data.rollback();
        return outcome.first;
    } catch (...) {
        // A failing rollback is swallowed so that the original exception is the one rethrown.
        guardQuietly([&data] { data.rollback(); });
        throw;
    }
}
}  // namespace

std::int64_t registerRowCount(TData& data, const Register& reg) {
    Query& q = data.query(reg.query);
    q.reopen(QStringLiteral("SELECT count(*) AS db FROM %1").arg(QLatin1String(reg.table)));
    return q.integer(QStringLiteral("db"));
}

void deleteRegisterRow(TData& data, const Register& reg, std::int64_t id) {
    committed(data, [&] {
        data.query(reg.query).reexecute(
            QStringLiteral("DELETE FROM %1 WHERE %2 = :p1")
                .arg(QLatin1String(reg.table), QLatin1String(reg.idColumn)),
            {{QStringLiteral("p1"), Value::integer(id)}});
        return std::pair{true, true};
    });
}

ProducerDeletion deleteProducer(TData& data, std::int64_t id, const QString& code) {
    return committed(data, [&] {
        bool here = false;
        // Up to lockAttempts tries 50 ms apart, about half a second in all; the last attempt, or
        // an error other than a conflict, rethrows and so rolls back.
        for (int attempt = 1;; ++attempt) {
            try {
                here = lockProducer(data, code);
                break;
            } catch (const DbError& e) {
                if (attempt == lockAttempts || !heldByAnotherDesk(e)) throw;
                QThread::msleep(50);
            }
        }
        // No row has that code, so there is nothing to delete and the transaction is rolled back.
        if (!here) return std::pair{ProducerDeletion::Gone, false};
        Database& db = data.database();
        // 2: a printed ticket names the producer, 1: only unprinted ones, 0: none.
        const std::int64_t named =
            db.firstValue(QStringLiteral("SELECT COALESCE(MAX(CASE WHEN f_prn = 'I' THEN 2 ELSE 1 "
                                         "END), 0) FROM fjfej WHERE f_ostermkod = ?"),
                          {Value::text(code)})
                .asInteger();
        if (named == 2) return std::pair{ProducerDeletion::OnPrintedTicket, false};
        if (named == 1) return std::pair{ProducerDeletion::OnTicket, false};
        const int deleted = data.query(producerRegister.query)
                                .reexecute(QStringLiteral("DELETE FROM ostermelo WHERE "
                                                          "ID_ostermelo = :p1 AND o_kod = :p2"),
                                           {{QStringLiteral("p1"), Value::integer(id)},
                                            {QStringLiteral("p2"), Value::text(code)}});
        // No row deleted means the id no longer goes with the code; that is reported as Gone and
        // rolled back.
        if (deleted != 1) return std::pair{ProducerDeletion::Gone, false};
        return std::pair{ProducerDeletion::Deleted, true};
    });
}

bool heldByAnotherDesk(const DbError& error) {
    const QString text = error.text();
    return text.contains(QLatin1String("update conflicts"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

bool registerCodeTaken(TData& data, const Register& reg, const QString& code) {
    constexpr int longestCompared = 100;
    // A code over 100 characters is reported free without a query; the CAST to VARCHAR(100) bounds
    // what the database compares.
    if (code.size() > longestCompared) return false;
    Query& q = data.query(reg.query);
    q.reopen(QStringLiteral("SELECT count(*) AS db FROM %1 WHERE %2 = CAST(:p1 AS VARCHAR(%3))")
                 .arg(QLatin1String(reg.table), QLatin1String(reg.codeColumn))
                 .arg(longestCompared),
             {{QStringLiteral("p1"), Value::text(code)}});
    return q.integer(QStringLiteral("db")) > 0;
}

bool lockProducer(TData& data, const QString& code) {
    return !data.database()
                .firstValue(QStringLiteral("SELECT o_kod FROM ostermelo WHERE o_kod = ? WITH LOCK"),
                            {Value::text(code)})
                .isNull();
}
