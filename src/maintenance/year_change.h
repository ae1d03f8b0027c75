#pragma once

#include <QList>
#include <QString>
#include <functional>

class App;

// Opening a new year: the closing year is backed up, a new database is made from the shipped
// schema with the registers (buyers, producers, products: every row, every column) carried
// over and each buyer's start number written, checked, and then it becomes termaro.fdb while the
// closing year stays beside it as termaro_<yyyy>.fdb (see data/year_files.h).
//
// On a Firebird server the closing year keeps its name and the server makes the new year's
// database beside it with the year in its name (termaro.fdb → termaro_2027.fdb), through this
// desk's login. This desk's settings file then names the new year as "Hely" and keeps the closing
// one as "Hely<yyyy>"; the other desks' settings are theirs to change.

// One buyer's numbering in the new year.
struct BuyerStart {
    QString code;
    QString name;
    QString current;   // the last number issued in the closing year ("" without a numbering row)
    QString proposed;  // the new start number, as the user left it
};

struct YearChangePlan {
    int openYear = 0;
    int newYear = 0;
    qint64 buyers = 0;
    qint64 producers = 0;
    qint64 products = 0;
    QList<BuyerStart> starts;
    // Where the years lie afterwards, as the user is told: locally the working folder's file
    // names ("termaro_2026.fdb", "termaro.fdb"), on a server the names the Firebird client is
    // given (the open database's own, and serverYearName() of it: "" for an alias).
    QString closingYearName;
    QString newYearName;
};

// The new year's database beside a server database `name`, named with `year`:
// "host/3050:/srv/termaro/termaro.fdb" and "…/termaro_2026.fdb" give "…/termaro_2027.fdb" for
// 2027. "" for a name without a path on the server (an alias of its databases.conf).
QString serverYearName(const QString& name, int year);

// The start number the new year's numbering is offered in the pattern of the closing year's: a
// series running 26xxxxxx in 2026 starts at 27000000, one running 2026xxxx at 20270000; a series
// without the year in it goes on from its last number; a buyer without numbering starts at
// yy000000.
QString proposedStartNumber(const QString& lastNumber, int openYear);

// What the change would carry over from the open year, with each buyer's proposed start number.
YearChangePlan planYearChange(App& app);

// Why the change cannot start now ("" when it can): an earlier year is open, the year is not the
// newest or its next one is already there, another desk is attached, a folder (or, on a server,
// the settings file's) cannot be written, too little disk space; on a server also a database
// named by an alias, which has no place beside it.
QString yearChangeRefusal(App& app, const YearChangePlan& plan);

// The folder the closing year's backup copy goes to.
QString yearChangeBackupFolder();

// The steps of the change, in order, as the progress dialog names them.
enum class YearChangeStep { Backup, Create, Copy, Check, Switch, Open };
QString yearChangeStepText(YearChangeStep step);

// What the user is told when the change is done: where both years are; on a server also the
// line every other desk's settings file needs, and whether TERMARO_DATABASE overrides this one's.
QString yearChangeDoneText(App& app, const YearChangePlan& plan);

// Runs the change: the program then works in the new year. On failure it throws AppError with
// the message for the user, having left the open year as it was and removed what it made (the
// backup copy stays: it is a copy of the closing year like any other; a new year half made on a
// server is dropped, this desk's settings file is left or put back as it was). `progress` hears
// each step as it starts.
void changeYear(App& app, const YearChangePlan& plan,
                const std::function<void(YearChangeStep)>& progress = {});
