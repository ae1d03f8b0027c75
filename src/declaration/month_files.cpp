#include "declaration/month_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <optional>

#include "data/errors.h"
#include "data/private_file.h"
#include "declaration/import_merge.h"
#include "declaration/line_file.h"

namespace declaration {

namespace {
// Hidden folders inside the month folder, so every move is a rename on one file system. A run
// names them with the month it declares ("-yyyymm"), so the rollback of a cut-off run knows
// which month's files it may touch; names without a month are left by the earlier version of the
// program, whose runs set aside the export's files of every year.
const QString stagingName = QStringLiteral(".bevallas-uj");     // the new set being written
const QString savingName = QStringLiteral(".bevallas-mentes");  // the old set being set aside
const QString previousName =
    QStringLiteral(".bevallas-elozo");  // the old set, whole, during the swap
const QString doneName = QStringLiteral(".bevallas-torlendo");  // the old set after a full swap

const QRegularExpression monthText(QStringLiteral("^[0-9]{6}$"));

struct RunFolders {
    QString staging, saving, previous, done;
};

// The hidden folders of a run declaring `yearMonth`; "" gives the earlier version's.
RunFolders runFolders(const QString& yearMonth) {
    const QString month = yearMonth.isEmpty() ? QString() : QLatin1Char('-') + yearMonth;
    return {stagingName + month, savingName + month, previousName + month, doneName + month};
}

// The month whose run left a hidden folder of this name ("" for the earlier version's), or
// nullopt when the folder is not a run's.
std::optional<QString> runMonth(const QString& folderName) {
    for (const QString& base : {stagingName, savingName, previousName, doneName}) {
        if (!folderName.startsWith(base)) continue;
        const QString rest = folderName.mid(base.size());
        if (rest.isEmpty()) return QString();
        if (rest.startsWith(QLatin1Char('-')) && monthText.match(rest.mid(1)).hasMatch())
            return rest.mid(1);
    }
    return std::nullopt;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QStringList filesIn(const QDir& dir) {
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The files a run declaring `yearMonth` replaces; "" stands for the earlier version's runs, which
// replaced every month's.
QStringList exportFilesIn(const QDir& dir, const QString& yearMonth) {
    QStringList names;
    for (const QString& name : filesIn(dir)) {
        if (yearMonth.isEmpty() ? !exportFileMonth(name).isEmpty() : isExportFile(name, yearMonth))
            names << name;
    }
    return names;
}

// Moves the named files between two folders, none over an existing file; on a failure moves back
// what it moved and returns the reason.
QString moveAll(const QDir& from, const QDir& to, const QStringList& names) {
    QStringList moved;
    for (const QString& name : names) {
        if (const int code = moveWithoutReplacing(from.filePath(name), to.filePath(name))) {
            for (const QString& back : moved)
                moveWithoutReplacing(to.filePath(back), from.filePath(back));
            return QStringLiteral("A fájl nem helyezhető át: %1 (%2)")
                .arg(native(from.filePath(name)), qt_error_string(code));
        }
        moved << name;
    }
    return {};
}

void makeFolder(const QDir& dir, const QString& name) {
    if (!dir.mkdir(name))
        throw AppError(QStringLiteral("A mappa nem írható: %1").arg(native(dir.path())));
}

// A run that ended halfway leaves its hidden folders behind: the previous set of its month goes
// back.
void rollBackInterruptedRun(const QDir& dir, const QString& yearMonth) {
    const RunFolders run = runFolders(yearMonth);
    QDir(dir.filePath(run.done)).removeRecursively();
    QDir(dir.filePath(run.staging)).removeRecursively();
    for (const QString& name : {run.saving, run.previous}) {
        QDir aside(dir.filePath(name));
        if (!aside.exists()) continue;
        // Once the old set was whole aside, what the folder holds of the month is a part of the
        // new set.
        if (name == run.previous) {
            for (const QString& part : exportFilesIn(dir, yearMonth))
                QFile::remove(dir.filePath(part));
        }
        const QString error = moveAll(aside, dir, filesIn(aside));
        if (!error.isEmpty()) throw AppError(error);
        dir.rmdir(name);
    }
}

// Every run that ended halfway in the folder, whichever month it declared.
void rollBackInterruptedRuns(const QDir& dir) {
    QStringList months;
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const std::optional<QString> month = runMonth(name);
        if (month && !months.contains(*month)) months << *month;
    }
    for (const QString& month : months) rollBackInterruptedRun(dir, month);
}
}  // namespace

void replaceExportFiles(const QString& folder, const QString& yearMonth,
                        const QList<OutputFile>& files,
                        const std::function<void(int written, int total)>& progress) {
    if (!monthText.match(yearMonth).hasMatch())
        throw AppError(QStringLiteral("Érvénytelen bevallási hónap: %1").arg(yearMonth));
    // A file named for another month would be taken, or left behind, by that month's runs.
    for (const OutputFile& f : files) {
        if (!isExportFile(QFileInfo(f.path).fileName(), yearMonth))
            throw AppError(QStringLiteral("A fájl neve nem a bevallott hónapé (%1): %2")
                               .arg(yearMonth, native(f.path)));
    }
    if (!QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("A mappa nem létezik: %1").arg(native(folder)));
    const QDir dir(folder);
    rollBackInterruptedRuns(dir);
    const RunFolders run = runFolders(yearMonth);

    // 1. The new set, written whole aside; the folder is not touched yet.
    makeFolder(dir, run.staging);
    const QDir staging(dir.filePath(run.staging));
    const auto discardStaging = qScopeGuard([&] { QDir(staging).removeRecursively(); });
    QStringList newNames;
    const int total = int(files.size());
    for (const OutputFile& f : files) {
        const QString name = QFileInfo(f.path).fileName();
        QFile file(staging.filePath(name));
        // No flush to disk per file: a month is thousands of files.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFileMode(f.path)) ||
            file.write(f.bytes) != f.bytes.size() || !file.flush())
            throw AppError(QStringLiteral("A fájl nem írható: %1 (%2)")
                               .arg(native(f.path), file.errorString()));
        file.close();
        newNames << name;
        if (progress) progress(int(newNames.size()), total);
    }

    // 2. The month's previous set aside, whole, before anything new goes in.
    const QStringList oldNames = exportFilesIn(dir, yearMonth);
    makeFolder(dir, run.saving);
    const QDir saving(dir.filePath(run.saving));
    if (const QString error = moveAll(dir, saving, oldNames); !error.isEmpty()) {
        dir.rmdir(run.saving);
        throw AppError(error);
    }
    if (!QDir(dir).rename(run.saving, run.previous)) {
        moveAll(saving, dir, oldNames);
        dir.rmdir(run.saving);
        throw AppError(QStringLiteral("A mappa nem írható: %1").arg(native(folder)));
    }
    const QDir previous(dir.filePath(run.previous));

    // 3. The new set in; a failure brings the previous set back.
    if (const QString error = moveAll(staging, dir, newNames); !error.isEmpty()) {
        if (moveAll(previous, dir, oldNames).isEmpty()) dir.rmdir(run.previous);
        throw AppError(error);
    }

    // 4. The previous set is no longer needed.
    if (QDir(dir).rename(run.previous, run.done))
        QDir(dir.filePath(run.done)).removeRecursively();
    else
        QDir(dir.filePath(run.previous)).removeRecursively();
}

}  // namespace declaration
