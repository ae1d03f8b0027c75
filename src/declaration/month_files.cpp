#include "declaration/month_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "data/errors.h"
#include "data/private_file.h"
#include "declaration/import_merge.h"
#include "declaration/line_file.h"

namespace declaration {

namespace {
// Hidden folders inside the month folder, so every move is a rename on one file system.
const QString stagingName = QStringLiteral(".bevallas-uj");     // the new set being written
const QString savingName = QStringLiteral(".bevallas-mentes");  // the old set being set aside
const QString previousName =
    QStringLiteral(".bevallas-elozo");  // the old set, whole, during the swap
const QString doneName = QStringLiteral(".bevallas-torlendo");  // the old set after a full swap

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QStringList exportFilesIn(const QDir& dir) {
    QStringList names;
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (isExportFile(name)) names << name;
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

// A run that ended halfway leaves its hidden folders behind: the previous set goes back.
void rollBackInterruptedRun(const QDir& dir) {
    QDir(dir.filePath(doneName)).removeRecursively();
    QDir(dir.filePath(stagingName)).removeRecursively();
    for (const QString& name : {savingName, previousName}) {
        QDir aside(dir.filePath(name));
        if (!aside.exists()) continue;
        // Once the old set was whole aside, what the folder holds is a part of the new set.
        if (name == previousName) {
            for (const QString& part : exportFilesIn(dir)) QFile::remove(dir.filePath(part));
        }
        const QString error = moveAll(aside, dir, exportFilesIn(aside));
        if (!error.isEmpty()) throw AppError(error);
        dir.rmdir(name);
    }
}
}  // namespace

void replaceExportFiles(const QString& folder, const QList<OutputFile>& files,
                        const std::function<void(int written, int total)>& progress) {
    if (!QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("A mappa nem létezik: %1").arg(native(folder)));
    const QDir dir(folder);
    rollBackInterruptedRun(dir);

    // 1. The new set, written whole aside; the folder is not touched yet.
    makeFolder(dir, stagingName);
    const QDir staging(dir.filePath(stagingName));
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

    // 2. The previous set aside, whole, before anything new goes in.
    const QStringList oldNames = exportFilesIn(dir);
    makeFolder(dir, savingName);
    const QDir saving(dir.filePath(savingName));
    if (const QString error = moveAll(dir, saving, oldNames); !error.isEmpty()) {
        dir.rmdir(savingName);
        throw AppError(error);
    }
    if (!QDir(dir).rename(savingName, previousName)) {
        moveAll(saving, dir, oldNames);
        dir.rmdir(savingName);
        throw AppError(QStringLiteral("A mappa nem írható: %1").arg(native(folder)));
    }
    const QDir previous(dir.filePath(previousName));

    // 3. The new set in; a failure brings the previous set back.
    if (const QString error = moveAll(staging, dir, newNames); !error.isEmpty()) {
        if (moveAll(previous, dir, oldNames).isEmpty()) dir.rmdir(previousName);
        throw AppError(error);
    }

    // 4. The previous set is no longer needed.
    if (QDir(dir).rename(previousName, doneName))
        QDir(dir.filePath(doneName)).removeRecursively();
    else
        QDir(dir.filePath(previousName)).removeRecursively();
}

}  // namespace declaration
