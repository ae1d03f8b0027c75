// The month's files replaced whole through kills: a run killed while it moves its files, the next
// run killed while its recovery brings the previous set back (once or more), then a clean run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "data/errors.h"
#include "declaration/month_files.h"
#include "declaration_helpers.h"

using declaration::MonthFileStep;
using declaration::OutputFile;
using namespace declaration_test;

namespace {

const QString yearMonth = "202611";

// A run's set, told by a letter: the group list, the import files of a range of producers and
// the form XML, every file's bytes carrying the letter. The ranges overlap, and the names the
// previous set also has come first: the first file a run moves in is the first one a recovery
// moves back (names in order), the one a recovery must tell apart by where it lies.
QList<OutputFile> runSet(const QString& folder, char letter) {
    const std::map<char, std::pair<int, int>> producers = {
        {'A', {0, 11}}, {'B', {4, 15}}, {'C', {6, 17}}, {'D', {8, 19}}};
    const auto [first, last] = producers.at(letter);
    QList<OutputFile> files = {
        OutputFile{folder + "/2108M_20261101_1130.txt", QByteArray("list ") + letter}};
    for (int i = first; i <= last; ++i) {
        const QByteArray taxId = "81234567" + QByteArray::number(i).rightJustified(2, '0');
        files << OutputFile{folder + "/2608M202611_" + taxId + ".imp",
                            "$ny_azon=2608M\r\n13844=" + taxId + "\r\n24804=" + letter +
                                QByteArray::number(i) + "\r\n"};
    }
    files << OutputFile{folder + "/2608M_202611_14287532203.xml", QByteArray("<xml ") + letter};
    return files;
}

std::map<QString, QByteArray> filesOf(const QList<OutputFile>& set) {
    std::map<QString, QByteArray> files;
    for (const OutputFile& f : set) files[QFileInfo(f.path).fileName()] = f.bytes;
    return files;
}

QStringList hiddenEntries(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression("^\\."));
}

int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

struct Kill {
    MonthFileStep step;
    int count;  // killed once the step has been heard this many times in the run
};

// Runs the set `letter` in the folder in a child process, which kills itself at `kill`.
void runKilled(const QString& folder, char letter, const Kill& kill) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TERMARO_TEST_FOLDER", folder);
    env.insert("TERMARO_TEST_SET", QString(QChar(letter)));
    env.insert("TERMARO_TEST_DIE_STEP", QString::number(int(kill.step)));
    env.insert("TERMARO_TEST_DIE_COUNT", QString::number(kill.count));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=MonthFilesChild.ReplacesTheSetAndDies"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
        << "the child was not killed: " << child.readAll().toStdString();
}

// The child: replaces the month's files in TERMARO_TEST_FOLDER by the set TERMARO_TEST_SET and
// kills itself with SIGKILL once step TERMARO_TEST_DIE_STEP was heard TERMARO_TEST_DIE_COUNT times.
TEST(MonthFilesChild, ReplacesTheSetAndDies) {
    const QString folder = qEnvironmentVariable("TERMARO_TEST_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "started by its parent test only";
    const auto dieAt = MonthFileStep(qEnvironmentVariableIntValue("TERMARO_TEST_DIE_STEP"));
    const int count = qEnvironmentVariableIntValue("TERMARO_TEST_DIE_COUNT");
    const char letter = qEnvironmentVariable("TERMARO_TEST_SET").at(0).toLatin1();
    int heard = 0;
    declaration::replaceExportFiles(folder, yearMonth, runSet(folder, letter), {},
                                    [&](MonthFileStep step, const QString&) {
                                        if (step == dieAt && ++heard == count)
                                            ::kill(::getpid(), SIGKILL);
                                    });
}

TEST(MonthFiles, KilledRunsAndKilledRecoveriesLoseNoFile) {
    struct Case {
        const char* what;
        QList<Kill> kills;  // the first run sets B in, each later one C
        bool newSetStays;   // the first run got its set whole in
    };
    // B's 14 files: 12 import files, the list and the XML; A's too, 10 names shared.
    const Case cases[] = {
        {"killed at the first file moved in; the recovery killed at its first file moved back",
         {{MonthFileStep::MoveIn, 1}, {MonthFileStep::MoveBack, 1}},
         false},
        {"killed at the first file moved in; the recovery killed at its first new file removed",
         {{MonthFileStep::MoveIn, 1}, {MonthFileStep::Discard, 1}},
         false},
        {"killed half way in; recoveries killed half way back, and again",
         {{MonthFileStep::MoveIn, 7}, {MonthFileStep::MoveBack, 5}, {MonthFileStep::MoveBack, 3}},
         false},
        {"killed with the new set in but not recorded; recoveries killed while removing it and "
         "while moving back",
         {{MonthFileStep::MoveIn, 14},
          {MonthFileStep::Discard, 4},
          {MonthFileStep::Discard, 3},
          {MonthFileStep::MoveBack, 14}},
         false},
        {"killed while setting the previous set aside; the recovery killed at its first file back",
         {{MonthFileStep::SetAside, 6}, {MonthFileStep::MoveBack, 1}},
         false},
        {"killed while writing the new set", {{MonthFileStep::Write, 3}}, false},
        {"killed once the new set was in and recorded", {{MonthFileStep::Committed, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        const QString month = work.path() + "/11";
        QDir().mkpath(month);
        // The user's own file and November of another year stay through everything.
        const std::map<QString, QByteArray> others = {{"sajat.txt", "the user's own"},
                                                      {"2508M202511_8123456701.imp", "2025"},
                                                      {"2108M_20251101_1130.txt", "2025 list"}};
        for (const auto& [name, bytes] : others) writeBytes(month + "/" + name, bytes);
        declaration::replaceExportFiles(month, yearMonth, runSet(month, 'A'));

        char letter = 'B';
        for (const Kill& kill : c.kills) {
            runKilled(month, letter, kill);
            letter = 'C';
        }

        // Stopped at its first file written, the next run shows what its recovery left.
        std::map<QString, QByteArray> expected = filesOf(runSet(month, c.newSetStays ? 'B' : 'A'));
        expected.insert(others.begin(), others.end());
        EXPECT_THROW(declaration::replaceExportFiles(month, yearMonth, runSet(month, 'C'),
                                                     [](int, int) { throw AppError("stopped"); }),
                     AppError);
        EXPECT_EQ(snapshot(month), expected);
        EXPECT_EQ(hiddenEntries(month), QStringList());

        // A clean run replaces that set whole.
        declaration::replaceExportFiles(month, yearMonth, runSet(month, 'D'));
        expected = filesOf(runSet(month, 'D'));
        expected.insert(others.begin(), others.end());
        EXPECT_EQ(snapshot(month), expected);
        EXPECT_EQ(hiddenEntries(month), QStringList());
    }
}

// A folder an earlier version of the program left without a journal (its runs set every month's
// files aside), with the recovery of it killed: the previous set comes back whole all the same.
TEST(MonthFiles, AnEarlierVersionsCutOffRunIsRecoveredThroughKills) {
    QTemporaryDir work;
    const QString month = work.path() + "/11";
    QDir().mkpath(month);
    writeBytes(month + "/sajat.txt", "the user's own");
    declaration::replaceExportFiles(month, yearMonth, runSet(month, 'A'));
    const auto previous = snapshot(month);
    QDir(month).mkdir(".bevallas-elozo");
    for (const auto& [name, bytes] : previous) {
        if (name != "sajat.txt")
            QFile::rename(month + "/" + name, month + "/.bevallas-elozo/" + name);
    }
    for (const OutputFile& f : runSet(month, 'B').mid(0, 5))
        writeBytes(f.path, f.bytes);  // half of the new set moved in

    runKilled(month, 'C', {MonthFileStep::Discard, 2});
    runKilled(month, 'C', {MonthFileStep::MoveBack, 3});
    EXPECT_THROW(declaration::replaceExportFiles(month, yearMonth, runSet(month, 'C'),
                                                 [](int, int) { throw AppError("stopped"); }),
                 AppError);
    EXPECT_EQ(snapshot(month), previous);
    EXPECT_EQ(hiddenEntries(month), QStringList());
}

// The hidden folders and the journal hold producers' tax ids in their names: owner-only whatever
// the umask; the month folder keeps its own mode.
TEST(MonthFiles, TheHiddenFoldersAndTheJournalAreTheOwnersAlone) {
    QTemporaryDir work;
    const QString month = work.path() + "/11";
    QDir().mkpath(month);
    QFile::setPermissions(month, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup);
    const mode_t umaskBefore = ::umask(022);
    std::map<QString, int> modes;
    declaration::replaceExportFiles(month, yearMonth, runSet(month, 'A'), {},
                                    [&](MonthFileStep step, const QString&) {
                                        if (step != MonthFileStep::Write) return;
                                        for (const QString& name : hiddenEntries(month))
                                            modes[name] = modeOf(month + "/" + name);
                                    });
    ::umask(umaskBefore);
    const std::map<QString, int> expected = {{".bevallas-elozo-202611", 0700},
                                             {".bevallas-naplo-202611", 0600},
                                             {".bevallas-uj-202611", 0700}};
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(modeOf(month), 0750);
    EXPECT_EQ(hiddenEntries(month), QStringList());
}

}  // namespace
