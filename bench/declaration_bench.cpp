// The monthly declaration export over a large year (5 000 producers, 50 000 tickets): one month's
// collection and files ("Kigyüjtés" from click to files on disk, the form XML with its schema
// check included), and beside it the engine's own time for the same sums and producer rows over a
// bare cursor, and the form XML's building and schema check alone. Several runs; min and median.
// Prints name=value lines. Counts can be given as key=value arguments (tickets=5000 ...).
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/buyer_choice.h"
#include "data/database.h"
#include "data/paths.h"
#include "declaration/declaration_screen.h"
#include "declaration/form_xml.h"
#include "large_data.h"
#include "support/database_fixture.h"
#include "support/recording_ui.h"
#include "ui/app.h"

namespace {

// Five runs per measure, so minMedian's median is the third smallest of each list.
constexpr int runs = 5;

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Sorts its own copy and prints the smallest value and the one at index size/2; with five runs
// that is index 2, the true median.
void minMedian(const char* name, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%s_min_ms=%.1f\n%s_median_ms=%.1f\n", name, v.front(), name, v[v.size() / 2]);
}

// Returns the first push button whose text equals the caption exactly, accents included, or
// nullptr; callers click the result straight away.
QPushButton* button(QWidget& w, const QString& caption) {
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if (b->text() == caption) return b;
    }
    return nullptr;
}

// Drains the cursor to the end so the engine does all the work of the statement; the row count is
// returned but the callers ignore it.
int fetchAll(Database& db, const QString& sql, const std::vector<Value>& params) {
    auto cursor = db.open(sql, params);
    QByteArray row;
    int rows = 0;
    while (cursor->fetch(row)) ++rows;
    return rows;
}

// Arguments are key=value; unknown keys are skipped, and a value that is not a number turns into 0
// through toInt, so "tickets=x" sets zero tickets.
int run(QApplication& qtApp) {
    LargeDataCounts counts;
    for (const QString& arg : qtApp.arguments().mid(1)) {
        const QString key = arg.section('=', 0, 0);
        const int value = arg.section('=', 1).toInt();
        if (key == QLatin1String("producers")) counts.producers = value;
        if (key == QLatin1String("tickets")) counts.tickets = value;
        if (key == QLatin1String("lines")) counts.lines = value;
    }
    QTemporaryDir dir;
    // The March files are counted as *.imp entries of this folder after the first run, so it must
    // exist before the screen writes.
    const QString month = dir.path() + QStringLiteral("/03");
    QDir().mkpath(month);
    createDatabase(dir.path(), false);
    QDir::setCurrent(dir.path());
    RecordingUi ui;
    std::unique_ptr<App> app = App::start(ui);
    // Generating the year is timed once, apart from the runs, and printed as generate_ms.
    QElapsedTimer g;
    g.start();
    fillLargeData(app->data(), counts);
    std::printf("generate_ms=%lld\n", static_cast<long long>(g.elapsed()));
    // Buyer "1" is also bound as the buyer code in the engine's statements below, so the screen
    // and the bare queries cover the same documents.
    chooseBuyer(app->data(), app->run(), QStringLiteral("1"));

    // March of the generated year.
    const QDate from(2026, 3, 1);
    const QDate to(2026, 3, 31);
    std::vector<double> program, engine, reading, writing, formXml;
    // Each run builds its own screen; the app, the database and the recording ui are shared by all
    // runs.
    for (int i = 0; i < runs; ++i) {
        TForm11 screen(*app);
        screen.show();
        screen.findChild<QDateEdit*>(QStringLiteral("fromDate"))->setDate(from);
        screen.findChild<QDateEdit*>(QStringLiteral("toDate"))->setDate(to);
        // OK is clicked before the timer starts, so only the collection button's work is measured.
        button(screen, QStringLiteral("OK"))->click();
        QElapsedTimer t;
        t.start();
        button(screen, QStringLiteral("Kigyüjtés"))->click();
        program.push_back(msSince(t));
        // The recorded messages are never cleared, so any message or error from any run ends the
        // bench with exit code 1.
        if (!ui.messages.isEmpty() || !ui.errors.isEmpty()) {
            std::printf("error=%s\n",
                        qPrintable((ui.messages + ui.errors).join(QStringLiteral(" | "))));
            return 1;
        }
        if (i == 0)
            std::printf("declaration_files=%lld\n",
                        static_cast<long long>(QDir(month).entryList({"*.imp"}).size()));

        // The two halves: reading and building the files, and writing them.
        {
            QElapsedTimer r;
            r.start();
            // The same March period as the screen's, given as text; the collection is read and
            // built first, then written, each on its own timer.
            const auto collection = declaration::collect(*app, QStringLiteral("2026.03.01"),
                                                         QStringLiteral("2026.03.31"),
                                                         declaration::AmountColumn::Payable);
            reading.push_back(msSince(r));
            QElapsedTimer w;
            w.start();
            declaration::writeCollection(collection);
            writing.push_back(msSince(w));

            QList<declaration::FormSheet> sheets;
            // The sheet's text is ten characters taken four from the end of the path: a path
            // ending "1234567890.imp" gives "1234567890".
            for (const auto& f : collection.files)
                sheets << declaration::FormSheet{
                    {}, {}, f.path.right(14).left(10), declaration::LineFile::parse(f.bytes)};
            const declaration::FormFiler filer{
                QStringLiteral("Vevő Kft."), QStringLiteral("14287532203"), {}};
            // This timer covers building the form XML and its schema check together, reported as
            // declaration_form_xml.
            QElapsedTimer x;
            x.start();
            const auto xml =
                declaration::formXml(QStringLiteral("2608M"), filer, sheets,
                                     QStringLiteral("20260301"), QStringLiteral("20260331"));
            const QString problem = declaration::formXmlProblem(
                filer, sheets, xml, sharedFilePath(app->workFolder(), declaration::formSchemaFile));
            formXml.push_back(msSince(x));
            // A schema problem stops the bench at once, leaving its later lists without this run.
            if (!problem.isEmpty()) {
                std::printf("error=%s\n", qPrintable(problem));
                return 1;
            }
            if (i == 0) std::printf("declaration_form_xml_bytes=%lld\n", qint64(xml.bytes.size()));
        }

        Database& db = app->data().database();
        // Bound in placeholder order: from date, to date, buyer code, as both period statements
        // expect.
        const std::vector<Value> period = {Value::date(from), Value::date(to), Value::text("1")};
        QElapsedTimer e;
        // One timer for all three statements, so declaration_engine is their sum per run.
        e.start();
        fetchAll(db, QStringLiteral("SELECT * FROM atvevo WHERE v_akod = ?"), {Value::text("1")});
        fetchAll(db,
                 QStringLiteral("SELECT f_ostermkod, SUM(f_muvktg) AS kifizetett FROM fjFej WHERE "
                                "(f_fizkelt >= ? AND f_fizkelt <= ?) AND (f_akod = ?) GROUP BY "
                                "f_ostermkod ORDER BY f_ostermkod"),
                 period);
        fetchAll(db,
                 QStringLiteral("SELECT O_KOD, O_NEV, O_ADOAZON, O_NEME, O_IGSZAM1, O_CSGAZD1, "
                                "O_SZULNEV, O_ANYJA, O_SZULHELY, O_SZIDO, O_ADOSZAM, O_FELIR "
                                "FROM (SELECT DISTINCT f_ostermkod FROM fjfej WHERE (f_fizkelt "
                                ">= ? AND f_fizkelt <= ?) AND (f_akod = ?)) paid JOIN ostermelo "
                                "ON o_kod = paid.f_ostermkod ORDER BY o_kod, id_ostermelo"),
                 period);
        engine.push_back(msSince(e));
    }
    // Reports are printed only after all runs succeed; any early return prints just the error.
    minMedian("declaration_collect", program);
    minMedian("declaration_engine", engine);
    minMedian("declaration_read_and_build", reading);
    minMedian("declaration_write_files", writing);
    minMedian("declaration_form_xml", formXml);
    app->shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    try {
        return run(qtApp);
    } catch (const std::exception& e) {
        std::printf("error=%s\n", e.what());
        return 1;
    }
}
