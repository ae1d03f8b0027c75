#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The files of one declaration run in a month folder, replaced as a whole set.
namespace declaration {

struct OutputFile {
    QString path;
    QByteArray bytes;
};

// Replaces the export's files of the declared month `yearMonth` ("yyyymm") in `folder`
// (isExportFile) by `files`, all or nothing: the new set is written whole beside the folder's files
// first, then the previous run's files of that month are set aside, the new ones moved in, and the
// previous ones removed. On any failure (AppError tells why) the folder holds the previous run's
// files exactly as they were. The same month of other years and the user's other files are never
// touched. A run that ended halfway (a crash) is rolled back the same way by the next run in the
// folder, whichever month that one declares, and the rollback touches only the files of the month
// the cut-off run declared. Every file of `files` must be named for `yearMonth`, so that the next
// run knows it. `progress` hears the number of files written so far; it may throw to stop the run.
void replaceExportFiles(const QString& folder, const QString& yearMonth,
                        const QList<OutputFile>& files,
                        const std::function<void(int written, int total)>& progress = {});

}  // namespace declaration
