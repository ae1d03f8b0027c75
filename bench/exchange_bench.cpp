// Spreadsheet and text export timings over a large year: prints name=value lines.
// Usage: exchange_bench [tickets] [lines]
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <cstdio>
#include <ctime>
#include <functional>

#include "data/clock.h"
#include "exchange/row_stream.h"
#include "exchange/spreadsheet_export.h"
#include "exchange/text_export.h"
#include "exchange/workbook_check.h"
#include "large_data.h"
#include "support/app_fixture.h"

namespace {

// Prints one figure with one decimal and flushes at once, so every figure already printed reaches
// a pipe before any later step runs.
void report(const char* name, double value) {
    std::printf("%s=%.1f\n", name, value);
    std::fflush(stdout);
}

// CPU time used by all threads of this process, in milliseconds: seconds × 1000 plus nanoseconds /
// 1e6.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds of one action; the process's CPU time for it goes to `cpu`, which tells the
// work itself apart from waiting on a busy machine.
double timed(const std::function<void()>& action, double* cpu = nullptr) {
    // Events queued by the action, such as repaints it posted, are processed before both clocks
    // are read, so they count in the figure; the wall time and the CPU time both cover the action
    // and that event pass.
    QElapsedTimer timer;
    const double cpuStart = cpuMs();
    timer.start();
    action();
    QApplication::processEvents();
    if (cpu) *cpu = cpuMs() - cpuStart;
    return double(timer.nsecsElapsed()) / 1e6;
}

// First button anywhere under the screen whose text equals the caption exactly, trailing spaces
// included; nullptr when none matches.
QAbstractButton* button(QWidget* screen, const QString& caption) {
    for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
        if (b->text() == caption) return b;
    }
    return nullptr;
}

// Starts a new peak of the resident set (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeakMemory() {
    // Where the file cannot be opened nothing happens, and VmHWM then stays the peak since the
    // process started.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double statusMb(const char* key) {
    // Takes the first number after the colon, which the kernel gives in kB: "VmHWM:  204800 kB"
    // gives 200.0. Returns -1 when the file cannot be read or no line starts with the key.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    LargeDataCounts counts;
    // atoi turns a non-number into 0, and zero tickets make fillLargeData skip the tickets
    // entirely.
    if (argc > 1) counts.tickets = std::atoi(argv[1]);
    if (argc > 2) counts.lines = std::atoi(argv[2]);

    // Fixed before the fixture is built and cleared at the end with an empty QDateTime.
    setClockForTests(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    AppFixture f;
    f.chooseBuyer();
    report("large_data_fill_ms", timed([&] { fillLargeData(f.data(), counts); }));
    std::printf("lines=%d\n", counts.lines);

    {
        TForm20 screen(f.app());
        screen.show();
        QWidget* tickets = screen.findChild<QTabWidget*>("pages")->widget(0);
        screen.findChild<QCheckBox*>("CheckBox1")->setChecked(false);
        auto* progress = screen.findChild<QProgressBar*>("ProgressBar1");
        int progressPaints = 0;
        // Connected before the collection, so the count reported after the export includes updates
        // from both clicks.
        QObject::connect(progress, &QProgressBar::valueChanged, [&] { ++progressPaints; });
        report("spreadsheet_collect_ms", timed([&] { button(tickets, "Kigyüjtés")->click(); }));
        report("rss_before_export_mb", statusMb("VmRSS"));
        // The reading alone: the server's count and every row of the collection.
        Query& zq20 = f.data().query("ZQ20");
        const QString sql = zq20.sql();
        const RowStream::Params params = {
            {"p1", Value::date(QDate(2026, 1, 1))},
            {"p2", Value::date(QDate(2026, 12, 31))},
            {"p3", Value::text("1")},
        };
        double cpu = 0;
        report("spreadsheet_count_ms",
               timed([&] { RowStream::count(f.data().database(), sql, params); }, &cpu));
        report("spreadsheet_count_cpu_ms", cpu);
        // Every field of every row is read and dropped, so the figure is fetching and decoding
        // alone.
        report("spreadsheet_read_rows_ms", timed(
                                               [&] {
                                                   RowStream rows(f.data().database(), sql, params);
                                                   while (rows.next()) {
                                                       for (int c = 0; c < rows.fieldCount(); ++c)
                                                           rows.value(c);
                                                   }
                                               },
                                               &cpu));
        report("spreadsheet_read_rows_cpu_ms", cpu);
        // Reset right before the export, so the VmHWM read after it is the peak reached from here
        // on rather than one from the fill or the collection.
        resetPeakMemory();
        report("spreadsheet_export_ms",
               timed([&] { button(tickets, "Exportálás ")->click(); }, &cpu));
        report("spreadsheet_export_cpu_ms", cpu);
        report("spreadsheet_export_peak_rss_mb", statusMb("VmHWM"));
        report("spreadsheet_progress_updates", progressPaints);
        report("spreadsheet_file_mb",
               double(QFileInfo(f.folder() + "/FJFEJ.xlsx").size()) / (1024 * 1024));
        // The export's read-back of the written workbook, alone.
        report("spreadsheet_check_ms",
               timed([&] { unfinishedWorkbookPart(f.folder() + "/FJFEJ.xlsx"); }, &cpu));
        report("spreadsheet_check_cpu_ms", cpu);
        // The first recorded message must be exactly this text; value(0) gives an empty string
        // when there is none, which also counts as failure. A failure is reported and the messages
        // go to stderr, but the exit code stays 0.
        if (f.ui.messages.value(0) != QStringLiteral("A fjegy konvertálás befejeződött!")) {
            report("spreadsheet_failed", 1);
            std::fprintf(stderr, "%s\n", qUtf8Printable(f.ui.messages.join(u'\n')));
        }
    }

    {
        TForm29 screen(f.app());
        screen.show();
        // The folder with a trailing slash; the lines file is then looked for in it.
        screen.findChild<QLineEdit*>("Edit1")->setText(f.folder() + "/");
        double cpu = 0;
        report("text_export_ms", timed([&] { button(&screen, "Export")->click(); }, &cpu));
        report("text_export_cpu_ms", cpu);
        // Messages are not cleared between the two screens, so this export's message is expected
        // at index 1, after the spreadsheet's.
        if (f.ui.messages.value(1) != QStringLiteral("Exportálás vége. ")) {
            report("text_export_failed", 1);
            std::fprintf(stderr, "%s\n", qUtf8Printable(f.ui.messages.join(u'\n')));
        }
        report("text_export_lines_file_mb",
               double(QFileInfo(f.folder() + "/FjSor.txt").size()) / (1024 * 1024));
    }
    setClockForTests({});
    return 0;
}
