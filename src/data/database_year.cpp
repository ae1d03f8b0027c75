/*
 * Reads and writes the year a database holds. The year is kept as one row in table ADATEV; for an
 * older database it is derived from its purchase tickets. databaseYear prefers the recorded row,
 * then the newest purchase, then the caller's fallback. summarizeYear adds the ticket count and
 * the newest purchase date for the year choice.
 */
#include "data/database_year.h"

#include "data/database.h"

namespace {
// Looks the table up in the system table, so no query touches ADATEV before it is known to exist.
bool hasYearTable(Database& db) {
    return !db.firstValue(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                         "'ADATEV'"))
                .isNull();
}

// The newest purchase (the issue date where a ticket has none).
QDate newestPurchase(Database& db) {
    // MAX skips NULLs and yields NULL when there is no purchase ticket, which gives an invalid
    // date.
    const Value newest = db.firstValue(
        QStringLiteral("SELECT MAX(COALESCE(F_FELVKELT, F_KELT)) FROM FJFEJ WHERE F_TIPUS = '1'"));
    return newest.isNull() ? QDate() : newest.asDate();
}

void createYearTable(Database& db) {
    db.execute(QStringLiteral("CREATE TABLE ADATEV (E_EV INTEGER NOT NULL)"), {});
    db.commit();
}
}  // namespace

int databaseYear(Database& db, int fallbackYear) {
    if (hasYearTable(db)) {
        const qint64 recorded =
            db.firstValue(QStringLiteral("SELECT FIRST 1 E_EV FROM ADATEV")).asInteger();
        // A recorded year that is not above 0 is ignored, and the year comes from purchases or the
        // fallback instead.
        if (recorded > 0) return static_cast<int>(recorded);
    }
    const QDate newest = newestPurchase(db);
    return newest.isValid() ? newest.year() : fallbackYear;
}

void addYearTable(Database& db) {
    if (!hasYearTable(db)) createYearTable(db);
}

void recordDatabaseYear(Database& db, int year) {
    addYearTable(db);
    // Deleting before inserting keeps the table at a single row.
    db.execute(QStringLiteral("DELETE FROM ADATEV"), {});
    db.execute(QStringLiteral("INSERT INTO ADATEV (E_EV) VALUES (?)"), {Value::integer(year)});
}

YearSummary summarizeYear(Database& db, int fallbackYear) {
    YearSummary summary;
    summary.year = databaseYear(db, fallbackYear);
    summary.tickets =
        db.firstValue(QStringLiteral("SELECT COUNT(*) FROM FJFEJ WHERE F_TIPUS = '1'")).asInteger();
    summary.lastPurchase = newestPurchase(db);
    return summary;
}
