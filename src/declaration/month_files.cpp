#include "declaration/month_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <exception>
#include <optional>

#include "data/errors.h"
#include "data/private_file.h"
#include "declaration/import_merge.h"
#include "declaration/line_file.h"
#include "ui/folders.h"

namespace declaration {

namespace {
// Hidden names inside the month folder, so every move is a rename on one file system. A run
// names them with the month it declares ("-yyyymm"), so the recovery of a cut-off run knows which
// month's files it may touch. The journal records the run's state and its files; names without a
// month, and folders without a journal, are left by earlier versions of the program (whose runs
// without a month set aside the export's files of every year).
const QString journalName = QStringLiteral(".bevallas-naplo");   // the run's journal
const QString stagingName = QStringLiteral(".bevallas-uj");      // the new set being written
const QString previousName = QStringLiteral(".bevallas-elozo");  // the previous set, aside
// Earlier versions only: the previous set being set aside, and the previous set after a full swap.
const QString savingName = QStringLiteral(".bevallas-mentes");
const QString doneName = QStringLiteral(".bevallas-torlendo");
// The journal being written, renamed over the journal once it is on the disk.
const QString journalPartSuffix = QStringLiteral(".uj");

const QRegularExpression monthText(QStringLiteral("^[0-9]{6}$"));

QString withMonth(const QString& base, const QString& yearMonth) {
    return yearMonth.isEmpty() ? base : base + QLatin1Char('-') + yearMonth;
}

// The month whose run left a hidden entry of this name ("" for an earlier version's), or nullopt
// when the entry is not a run's.
std::optional<QString> runMonth(QString name) {
    if (name.startsWith(journalName) && name.endsWith(journalPartSuffix))
        name.chop(journalPartSuffix.size());
    for (const QString& base : {journalName, stagingName, previousName, savingName, doneName}) {
        if (!name.startsWith(base)) continue;
        const QString rest = name.mid(base.size());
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

QString systemText(int code) {
    return qt_error_string(code);
}

// Writes a folder's entries to the disk before the next step relies on them.
void syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int code = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    // A file system that cannot sync a folder (some network shares) promises no more than this.
    if (code != 0 && code != EINVAL && code != ENOTSUP)
        throw AppError(QStringLiteral("A lemezre írás nem sikerült: %1 (%2)")
                           .arg(native(path), systemText(code)));
}

// Writes every file of the folder's file system to the disk: one call for a month's thousands of
// new files instead of one each.
void syncFileSystem(const QString& folder) {
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int code = errno;
    if (fd >= 0) ::close(fd);
    if (!synced)
        throw AppError(QStringLiteral("A lemezre írás nem sikerült: %1 (%2)")
                           .arg(native(folder), systemText(code)));
#else
    ::sync();
#endif
}

// What the journal records: the step the run is in and every file it moves.
enum class State {
    Writing,       // the new set is being written into the staging folder; the folder is untouched
    SettingAside,  // the new set is whole; the previous set is being moved aside
    MovingIn,      // the previous set is whole aside; the new set is being moved in
    MovingBack,    // a rollback: no new file is left in the folder; the previous set goes back
    Done,          // the new set is whole in the folder; the previous set aside is to be removed
};

const char* stateWord(State state) {
    switch (state) {
        case State::Writing:
            return "iras";
        case State::SettingAside:
            return "felretetel";
        case State::MovingIn:
            return "behelyezes";
        case State::MovingBack:
            return "visszahelyezes";
        case State::Done:
            return "kesz";
    }
    return "";
}

struct Journal {
    QString month;  // "yyyymm"; "" for an earlier version's run
    State state = State::Writing;
    QString staging, previous;  // the run's hidden folders, by name
    QStringList oldNames;       // the previous set: every file the run sets aside
    QStringList newNames;       // the new set
};

// A run's journal before its first step.
Journal runJournal(const QString& month) {
    Journal j;
    j.month = month;
    j.staging = withMonth(stagingName, month);
    j.previous = withMonth(previousName, month);
    return j;
}

const QByteArray journalHeader = "termaro bevallasi fajlcsere 1";

QString journalPath(const QDir& dir, const QString& month) {
    return dir.filePath(withMonth(journalName, month));
}

// A bare file name, nothing that leads out of the folder.
bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QByteArray journalText(const Journal& j) {
    QByteArray text = journalHeader + "\nhonap=" + j.month.toLatin1() +
                      "\nallapot=" + stateWord(j.state) +
                      "\nuj_mappa=" + QFile::encodeName(j.staging).toPercentEncoding() +
                      "\nelozo_mappa=" + QFile::encodeName(j.previous).toPercentEncoding() + '\n';
    for (const QString& name : j.oldNames)
        text += "elozo=" + QFile::encodeName(name).toPercentEncoding() + '\n';
    for (const QString& name : j.newNames)
        text += "uj=" + QFile::encodeName(name).toPercentEncoding() + '\n';
    return text + "vege\n";
}

// The journal of the cut-off run of `month`; AppError when it is not one this program wrote.
Journal readJournal(const QDir& dir, const QString& month) {
    const QString path = journalPath(dir, month);
    QFile file(path);
    const auto broken = [&] {
        return AppError(
            QStringLiteral("A bevallás félbemaradt cseréjének naplója nem olvasható, a mappában "
                           "semmi sem változott: %1")
                .arg(native(path)));
    };
    if (!file.open(QIODevice::ReadOnly)) throw broken();
    QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 6 || lines.takeFirst() != journalHeader || lines.takeLast() != "" ||
        lines.takeLast() != "vege")
        throw broken();
    Journal j;
    j.month = month;
    std::optional<State> state;
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) throw broken();
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        const QString name = QFile::decodeName(QByteArray::fromPercentEncoding(value));
        if (key == "honap") {
            if (QString::fromLatin1(value) != month) throw broken();
        } else if (key == "allapot") {
            for (State s : {State::Writing, State::SettingAside, State::MovingIn, State::MovingBack,
                            State::Done}) {
                if (value == stateWord(s)) state = s;
            }
        } else if (key == "uj_mappa") {
            j.staging = name;
        } else if (key == "elozo_mappa") {
            j.previous = name;
        } else if (key == "elozo" && plainName(name)) {
            j.oldNames << name;
        } else if (key == "uj" && plainName(name)) {
            j.newNames << name;
        } else {
            throw broken();
        }
    }
    // The hidden folders are the run's own, of its month.
    const auto ownFolder = [&](const QString& name, const QStringList& bases) {
        for (const QString& base : bases) {
            if (name == withMonth(base, month)) return true;
        }
        return false;
    };
    if (!state || !ownFolder(j.staging, {stagingName}) ||
        !ownFolder(j.previous, {previousName, savingName}))
        throw broken();
    j.state = *state;
    return j;
}

// Records the run's state on the disk: what the steps before did to the folder is synced first,
// then the journal is written whole under another name, synced, renamed over the journal, and the
// folder synced again; the step it names starts only after this.
void writeJournal(const QDir& dir, const Journal& j) {
    syncFolder(dir.path());
    const QString path = journalPath(dir, j.month);
    const QString part = path + journalPartSuffix;
    const auto failed = [&](const QString& reason) {
        QFile::remove(part);
        return AppError(QStringLiteral("A bevallás cseréjének naplója nem írható: %1 (%2)")
                            .arg(native(path), reason));
    };
    QFile::remove(part);
    QFile file(part);
    const QByteArray text = journalText(j);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.flush())
        throw failed(file.errorString());
    if (::fsync(file.handle()) != 0) throw failed(systemText(errno));
    file.close();
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        throw failed(systemText(errno));
    syncFolder(dir.path());
}

void removeJournal(const QDir& dir, const QString& month) {
    const QString path = journalPath(dir, month);
    for (const QString& name : {path + journalPartSuffix, path}) {
        if (QFileInfo::exists(name) && !QFile::remove(name))
            throw AppError(QStringLiteral("A fájl nem törölhető: %1").arg(native(name)));
    }
    syncFolder(dir.path());
}

// Whether a name is taken, by anything (a dangling link too).
bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void notify(const MonthFileWatcher& watch, MonthFileStep step, const QString& name) {
    if (watch) watch(step, name);
}

void move(const QDir& from, const QDir& to, const QString& name) {
    if (const int code = moveWithoutReplacing(from.filePath(name), to.filePath(name)))
        throw AppError(QStringLiteral("A fájl nem helyezhető át: %1 (%2)")
                           .arg(native(from.filePath(name)), systemText(code)));
}

void makeRunFolder(const QDir& dir, const QString& name) {
    if (dir.exists(name) || !makePrivateFolder(dir.filePath(name)))
        throw AppError(QStringLiteral("A mappa nem írható: %1").arg(native(dir.path())));
}

// Removes an emptied hidden folder; one that still holds a file is a fault to be looked at.
void removeEmptyFolder(const QDir& dir, const QString& name) {
    if (dir.exists(name) && !dir.rmdir(name))
        throw AppError(QStringLiteral("A mappa nem törölhető: %1").arg(native(dir.filePath(name))));
}

// The end of a run whose new set is whole in the folder: the previous set goes, then the journal.
void finishRun(const QDir& dir, const Journal& j) {
    for (const QString& name : {j.previous, j.staging}) {
        if (dir.exists(name) && !QDir(dir.filePath(name)).removeRecursively())
            throw AppError(
                QStringLiteral("A mappa nem törölhető: %1").arg(native(dir.filePath(name))));
    }
    syncFolder(dir.path());
    removeJournal(dir, j.month);
}

// Brings back the previous set of a run that did not get its new set whole in, from the state its
// journal records. Every step looks at where each file is now, so it may be cut off anywhere and
// run again: a file of the new set is removed from the folder only while the journal says no file
// of the previous set is back there, and the journal says so before the first one moves back.
void rollBack(const QDir& dir, Journal j, const MonthFileWatcher& watch) {
    const QDir staging(dir.filePath(j.staging));
    const QDir previous(dir.filePath(j.previous));
    if (j.state == State::MovingIn) {
        // The previous set is whole aside, so a new file's name in the folder is the new file,
        // once it has left the staging folder.
        for (const QString& name : j.newNames) {
            if (present(staging.filePath(name)) || !present(dir.filePath(name))) continue;
            if (!QFile::remove(dir.filePath(name)))
                throw AppError(
                    QStringLiteral("A fájl nem törölhető: %1").arg(native(dir.filePath(name))));
            notify(watch, MonthFileStep::Discard, name);
        }
        j.state = State::MovingBack;
        writeJournal(dir, j);
    }
    if (j.state == State::SettingAside || j.state == State::MovingBack) {
        for (const QString& name : j.oldNames) {
            if (!present(previous.filePath(name))) continue;  // never set aside, or back already
            move(previous, dir, name);
            notify(watch, MonthFileStep::MoveBack, name);
        }
        if (previous.exists()) syncFolder(previous.path());
        syncFolder(dir.path());
    }
    if (staging.exists() && !QDir(staging).removeRecursively())
        throw AppError(QStringLiteral("A mappa nem törölhető: %1").arg(native(staging.path())));
    removeEmptyFolder(dir, j.previous);
    syncFolder(dir.path());
    removeJournal(dir, j.month);
}

void recover(const QDir& dir, const Journal& j, const MonthFileWatcher& watch) {
    if (j.state == State::Done)
        finishRun(dir, j);
    else
        rollBack(dir, j, watch);
}

// The journal of what an earlier version's run, cut off, left of `month`; nullopt when it left
// nothing to bring back.
std::optional<Journal> earlierVersionsRun(const QDir& dir, const QString& month) {
    Journal j = runJournal(month);
    if (dir.exists(j.previous)) {
        // The previous set was whole aside; what the folder holds of the month is new.
        j.state = State::MovingIn;
        j.oldNames = filesIn(QDir(dir.filePath(j.previous)));
        j.newNames = exportFilesIn(dir, month);
    } else if (dir.exists(withMonth(savingName, month))) {
        j.state = State::SettingAside;
        j.previous = withMonth(savingName, month);
        j.oldNames = filesIn(QDir(dir.filePath(j.previous)));
    } else if (!dir.exists(j.staging)) {
        return std::nullopt;
    }
    return j;
}

// Finishes or rolls back every run that ended halfway in the folder, whichever month it declared.
void recoverInterruptedRuns(const QDir& dir, const MonthFileWatcher& watch) {
    QStringList months;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Files | QDir::Hidden |
                                             QDir::System | QDir::NoDotAndDotDot)) {
        const std::optional<QString> month = runMonth(name);
        if (month && !months.contains(*month)) months << *month;
    }
    for (const QString& month : months) {
        if (QFileInfo::exists(journalPath(dir, month))) {
            recover(dir, readJournal(dir, month), watch);
        } else {
            removeJournal(dir, month);  // one cut off while its first record was written
            // An earlier version's run after a full swap left only its previous set to remove.
            const QString done = withMonth(doneName, month);
            if (dir.exists(done) && !QDir(dir.filePath(done)).removeRecursively())
                throw AppError(
                    QStringLiteral("A mappa nem törölhető: %1").arg(native(dir.filePath(done))));
            if (const std::optional<Journal> j = earlierVersionsRun(dir, month)) {
                writeJournal(dir, *j);
                rollBack(dir, *j, watch);
            }
        }
    }
}

// The new set whole in the staging folder, on the disk.
void writeNewSet(const QDir& staging, const QList<OutputFile>& files,
                 const std::function<void(int written, int total)>& progress,
                 const MonthFileWatcher& watch) {
    const int total = int(files.size());
    int written = 0;
    for (const OutputFile& f : files) {
        const QString name = QFileInfo(f.path).fileName();
        QFile file(staging.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFileMode(f.path)) ||
            file.write(f.bytes) != f.bytes.size() || !file.flush())
            throw AppError(QStringLiteral("A fájl nem írható: %1 (%2)")
                               .arg(native(f.path), file.errorString()));
        file.close();
        notify(watch, MonthFileStep::Write, name);
        if (progress) progress(++written, total);
    }
    syncFileSystem(staging.path());
}
}  // namespace

void replaceExportFiles(const QString& folder, const QString& yearMonth,
                        const QList<OutputFile>& files,
                        const std::function<void(int written, int total)>& progress,
                        const MonthFileWatcher& watch) {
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
    recoverInterruptedRuns(dir, watch);

    Journal j = runJournal(yearMonth);
    for (const OutputFile& f : files) j.newNames << QFileInfo(f.path).fileName();
    const QDir staging(dir.filePath(j.staging));
    const QDir previous(dir.filePath(j.previous));
    try {
        // 1. The new set, written whole aside; the folder's files are not touched yet.
        writeJournal(dir, j);
        makeRunFolder(dir, j.staging);
        makeRunFolder(dir, j.previous);
        writeNewSet(staging, files, progress, watch);

        // 2. The month's previous set aside, whole, before anything new goes in.
        j.oldNames = exportFilesIn(dir, yearMonth);
        j.state = State::SettingAside;
        writeJournal(dir, j);
        for (const QString& name : j.oldNames) {
            move(dir, previous, name);
            notify(watch, MonthFileStep::SetAside, name);
        }
        syncFolder(previous.path());

        // 3. The new set in.
        j.state = State::MovingIn;
        writeJournal(dir, j);
        for (const QString& name : j.newNames) {
            move(staging, dir, name);
            notify(watch, MonthFileStep::MoveIn, name);
        }
        syncFolder(staging.path());
        j.state = State::Done;
        writeJournal(dir, j);
    } catch (...) {
        // The step that failed left the folder as its journal, or the one before, describes it;
        // either brings the previous set back.
        const std::exception_ptr failure = std::current_exception();
        if (j.state == State::Done) j.state = State::MovingIn;
        try {
            rollBack(dir, j, watch);
        } catch (const AppError& undo) {
            QString text;
            try {
                std::rethrow_exception(failure);
            } catch (const AppError& e) {
                text = e.text() + QLatin1Char('\n');
            } catch (...) {
            }
            throw AppError(text + undo.text());
        }
        throw;
    }
    notify(watch, MonthFileStep::Committed, {});

    // 4. The previous set is no longer needed. The new set is in, so a failure here is left to
    // the next run's recovery.
    try {
        finishRun(dir, j);
    } catch (const AppError&) {
    }
}

}  // namespace declaration
