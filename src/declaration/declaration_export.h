#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "declaration/month_files.h"

class App;

// The monthly declaration files of the current buyer, on the form of the declared year ("2408M"
// for 2024, "2608M" for 2026, see formId): one import file per producer (per tax identification
// number) with the amounts paid in the month, the group import list, and the same month as the
// authority's form XML.
namespace declaration {

// Which ticket amount is declared: the payable amount, or the purchase-price total when the
// ticket entry shows the member contribution field ("form9.ini", Form9/Edit15Visible = 1).
enum class AmountColumn { Payable, PurchaseTotal };
AmountColumn amountColumnFromSettings(App& app);

// The month folder of a period text "yyyy.mm.dd": the working folder's "<mm>" folder with a
// trailing "/" (~/TERMARO/<mm>/ for an installed program, where "C:\TERMARO\<mm>\" maps). Every
// year's same month shares it; the files' names tell the years apart.
QString monthFolder(const QString& workFolder, const QString& periodFrom);
// "yyyy.mm.dd" → "yyyymmdd"; "" stays "".
QString compactDate(const QString& date);

// Everything one collection writes, built from the database before any file is touched.
struct Collection {
    QString folder;
    QString yearMonth;         // "yyyymm", the declared month every file is named for
    QString total;             // the total text of all payments of the period
    QList<OutputFile> files;   // the import files in producer-code order
    OutputFile groupList;      // names the import files
    OutputFile formXml;        // the month's form XML; no path when the month has no file
    QStringList skippedCodes;  // codes without a producer row or a 10-digit tax id
};

// Reads the period's sums into ZQ20 (one row per producer code, for the screen's grid), the
// buyer into ZQ60 and the producers into ZQ21, and builds the files. Throws AppError naming the
// producer and field when a value cannot be written in the importer's encoding, and naming the
// buyer or producer when the form XML does not meet the authority's schema.
Collection collect(App& app, const QString& from, const QString& to, AmountColumn column);

// Replaces the export's own files of the declared month in the folder by the collection's, all or
// nothing (replaceExportFiles): on any failure AppError tells why and the previous run's files
// stay as they were; the same month of other years and the user's other files are never touched.
// `progress` hears the number of files written so far, for a progress bar.
void writeCollection(const Collection& collection,
                     const std::function<void(int written, int total)>& progress = {});

// The SUM expression of the chosen amount column.
QString amountSum(AmountColumn column);

}  // namespace declaration
