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

// The moments of a replacement, each heard once it is done (a caller that follows the run, or a
// test that cuts it off there).
enum class MonthFileStep {
    Write,      // a file of the new set written into the hidden staging folder
    SetAside,   // a file of the previous set moved into the hidden folder beside it
    MoveIn,     // a file of the new set moved into the month folder
    Committed,  // the whole new set is in and recorded so; only the hidden folders remain to go
    Discard,    // a recovery removed a file of a cut-off run's new set from the month folder
    MoveBack,   // a recovery moved a file of a cut-off run's previous set back
};
using MonthFileWatcher = std::function<void(MonthFileStep step, const QString& fileName)>;

// Replaces the export's files of the declared month `yearMonth` ("yyyymm") in `folder`
// (isExportFile) by `files`, all or nothing: the new set is written whole into a hidden folder
// first, then the previous run's files of that month are set aside into another, the new ones
// moved in, and the previous ones removed. Before each of these steps a journal in the folder
// records, on the disk, what the step does and which files it moves; the new files reach the disk
// before any previous one is set aside. On any failure (AppError tells why) the folder holds the
// previous run's files exactly as they were. The same month of other years and the user's other
// files are never touched. A run that ended halfway (a crash, a kill) is finished or rolled back
// from its journal by the next run in the folder, whichever month that one declares: once the
// whole new set was in, it stays; otherwise the previous set comes back whole. That recovery
// records its own progress the same way, so a recovery cut off at any file and run again reaches
// the same end, with no hidden folder left. Every file of `files` must be named for `yearMonth`.
// The hidden folders are made readable by their owner alone. `progress` hears the number of
// files written so far; it may throw to stop the run. `watch` hears every step of this run and of
// the recoveries it makes first.
void replaceExportFiles(const QString& folder, const QString& yearMonth,
                        const QList<OutputFile>& files,
                        const std::function<void(int written, int total)>& progress = {},
                        const MonthFileWatcher& watch = {});

}  // namespace declaration
