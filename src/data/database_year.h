#pragma once

#include <QDate>
#include <QString>

class Database;

// The year a database holds. A database made by this program records it (table ADATEV, one row)
// when it is created and when a new year is opened; an older database without the record holds
// the year of its newest purchase, or `fallbackYear` (the calendar's) when it has no ticket.
int databaseYear(Database& db, int fallbackYear);

// Makes `year` the database's recorded year, creating the record's table when an older
// database lacks it. Leaves the transaction open: the caller commits.
void recordDatabaseYear(Database& db, int year);

// Adds the record's table to an older database (empty: the year is still taken from its
// tickets); committed at once.
void addYearTable(Database& db);

// What the year choice lists of a year's database.
struct YearSummary {
    int year = 0;
    qint64 tickets = 0;  // purchase tickets, voidings not counted
    QDate lastPurchase;  // the newest purchase date; invalid when there is no ticket
};
YearSummary summarizeYear(Database& db, int fallbackYear);
