#pragma once

#include <QList>
#include <QString>

// The years of a working folder: termaro.fdb holds the current year, termaro_<yyyy>.fdb beside it
// each earlier one. A year change builds the new year under a hidden temporary name, renames it
// ready when checked, and then switches the names so that termaro.fdb is never missing: the
// closing year first gets its second name termaro_<yyyy>.fdb (a hard link), then the new year
// takes termaro.fdb in one rename. A journal file beside them, written first and removed last,
// lets the next start finish or undo a change that was cut off.
namespace years {

inline const QString currentFileName = QStringLiteral("termaro.fdb");
// "termaro_2026.fdb".
QString earlierFileName(int year);
// The year an earlier year's file name carries ("termaro_2026.fdb" gives 2026); 0 for any other.
int earlierFileYear(const QString& fileName);

struct YearFile {
    QString path;
    int nameYear = 0;  // the year in an earlier year's name; 0 for the current termaro.fdb
};
// termaro.fdb first (when present), then the earlier years, newest first.
QList<YearFile> yearFiles(const QString& folder);

// The year change's own files in `folder`.
QString buildingFile(const QString& folder, int newYear);  // made and filled, not yet checked
QString readyFile(const QString& folder, int newYear);     // checked, waiting for the switch
QString journalFile(const QString& folder);

// Starts a change to `newYear`: the journal names the year and the backup copy being made (its
// temporary file is removed when the change is cut off). "" when written, else the reason.
QString writeJournal(const QString& folder, int newYear, const QString& backupPartFile);
void removeJournal(const QString& folder);

// Switches the names: the current termaro.fdb (the year before `newYear`) also becomes
// termaro_<newYear-1>.fdb, then the ready file becomes termaro.fdb. "" when done, else the reason;
// termaro.fdb is whole at every moment.
QString switchToNewYear(const QString& folder, int newYear);

// Finishes a change whose new year was ready, or undoes one cut off before that, from the
// journal: temporary files go, a backup lock the cut-off copy left on termaro.fdb is released.
// The user's news ("" when there was nothing to do).
QString recoverYearChange(const QString& folder);

// Writes a file's or a folder's entries to the disk before the next step relies on them.
bool syncPath(const QString& path);

}  // namespace years
