// The year change on a large year (5 000 producers and a year of tickets): prints name=value
// lines, the time of each run and their minimum and median.
// Usage: year_change_bench [runs]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/clock.h"
#include "large_data.h"
#include "maintenance/year_change.h"
#include "support/app_fixture.h"
#include "support/scoped_environment.h"

namespace {
// Prints one name=value line with one decimal and flushes at once, so a reader on a pipe sees each
// figure as soon as it is measured.
void report(const char* name, double value) {
    std::printf("%s=%.1f\n", name, value);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is already named, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // The run count is at least 1. A non-numeric or zero argument gives atoi 0, which becomes 1.
    // With no argument it is 5.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The fixed clock stands on the last day of 2026, so the year change opens 2027, which is what
    // the check after each run expects.
    setClockForTests(QDateTime(QDate(2026, 12, 31), QTime(16, 5)));

    // The large year is made once and copied for each run.
    QTemporaryDir year;
    {
        AppFixture f;
        f.chooseBuyer();
        fillLargeData(f.data());
        // The filled data is committed and the connection detached before the file is copied, so
        // the copy holds the whole large year.
        f.data().commit();
        f.data().disconnect();
        QFile::copy(f.app().workPath("termaro.fdb"), year.filePath("termaro.fdb"));
    }
    report("year_bytes", double(QFile(year.filePath("termaro.fdb")).size()));

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir work;
        QTemporaryDir drive;
        // Each run gets its own empty folder as the drive root that windowsDefaultPath maps drive
        // letters to, so files one run writes there do not reach the next.
        const ScopedEnvironment cDrive("TERMARO_C_DRIVE", drive.path());
        QFile::copy(year.filePath("termaro.fdb"), work.filePath("termaro.fdb"));
        const QString previous = QDir::currentPath();
        // The App finds its database in the current folder, so the fresh copy's folder is made
        // current before the start.
        QDir::setCurrent(work.path());
        {
            RecordingUi ui;
            std::unique_ptr<App> app = App::start(ui);
            // The plan is made before the timer starts, so only changeYear itself is timed.
            const YearChangePlan plan = planYearChange(*app);
            QElapsedTimer timer;
            timer.start();
            changeYear(*app, plan);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            report("year_change_large_run_ms", times.back());
            if (app->run().openYear != 2027) report("year_change_failed", 1);
        }
        // The earlier folder is restored before `work` goes out of scope and is removed.
        QDir::setCurrent(previous);
    }
    std::sort(times.begin(), times.end());
    report("year_change_large_min_ms", times.front());
    // Times are sorted, so index size/2 is the median. For 5 runs it is index 2, the third. For an
    // even count such as 4 it is index 2, the upper of the two middle times.
    report("year_change_large_median_ms", times[times.size() / 2]);
    return 0;
}
