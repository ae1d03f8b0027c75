/*
 * A dialog for choosing which year's database this run works in. onShow lists the year databases:
 * the working folder's year files locally, or the settings file's names on a server. It fills a
 * read-only four-column grid with each year's ticket count and newest purchase. The open year's
 * figures come from the current attachment; each other year is attached briefly with this desk's
 * login, and a failure shows as "?". openChosen switches the program to the chosen row's database
 * and keeps the open year if that fails. m_files and the grid rows share indexes.
 */
#include "maintenance/year_choice_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "data/clock.h"
#include "data/database.h"
#include "data/database_location.h"
#include "data/database_year.h"
#include "data/errors.h"
#include "data/settings_file.h"

namespace {
// A year's figures read from its own database (attached with this desk's login); the year from
// its name when the database does not open.
YearSummary readSummary(const years::YearFile& file, int fallbackYear, const TData& data,
                        QString* problem) {
    // Example: termaro_2025.fdb with nameYear 2025 is summarized as 2025. termaro.fdb with
    // nameYear 0 gets the fallback year, the current calendar year, and if it opens, it keeps
    // whatever year summarizeYear returns.
    YearSummary summary;
    summary.year = file.nameYear > 0 ? file.nameYear : fallbackYear;
    // On any failure the summary keeps only the year, and problem is set; the caller then shows
    // "?" for tickets and marks the file as not openable.
    try {
        Database db;
        db.attach(file.path, data.loginUser(), data.loginPassword(),
                  QString::fromLatin1(TData::charset));
        summary = summarizeYear(db, summary.year);
        // The name's year wins over the year summarizeYear reports.
        if (file.nameYear > 0) summary.year = file.nameYear;
        // Commits before detaching, so the read transaction is finished.
        db.commit();
        db.detach();
    } catch (const std::exception& e) {
        *problem = errorText(e);
    }
    return summary;
}

// The years of a server: the database the settings name as "Hely" (the one open now first when
// the environment named another), then the earlier ones of the "Hely<yyyy>" keys, newest first.
QList<years::YearFile> serverYears(App& app) {
    const QString path = settings::programSettingsPath(app.run(), app.workFolder());
    QList<years::YearFile> found;
    // Skips empty names, and any name already listed by exact string, so a database named both by
    // the environment and as Hely appears once.
    const auto add = [&](const QString& name, int year) {
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const years::YearFile& f) { return f.path == name; });
        if (!name.isEmpty() && !known) found.append({name, year});
    };
    const auto earlier = settings::earlierYearDatabases(path);
    const QString open = app.data().databasePath();
    // When the open database is one of the earlier-year keys, it is not put first; it appears
    // later in its place among the earlier years with its year. Example: open Z, Hely=Y,
    // Hely2025=Z gives [Y, Z (2025)]. Open X from the environment gives [X, Y, Z].
    const bool openIsEarlier = std::any_of(earlier.begin(), earlier.end(),
                                           [&](const auto& year) { return year.second == open; });
    if (!openIsEarlier) add(open, 0);
    const auto section = settings::readSection(path, databaseSettingsSection);
    // The key is looked up in lowercase, the same way as ValasztasInditaskor in
    // yearChoiceAskedAtStart.
    if (const auto it = section.find(QStringLiteral("hely")); it != section.end())
        add(it->second, 0);
    // Walked from the end of the earlier-year list, so the newest comes first. Year 0 on the other
    // entries makes readSummary fall back to the calendar year.
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) add(it->second, it->first);
    return found;
}

// Whether two names are one database: the same file here, the same name on a server.
bool sameDatabase(const QString& a, const QString& b, bool server) {
    // Locally the absolute paths are compared, so a relative and an absolute name of one file
    // match. On a server the strings must match exactly.
    return server ? a == b : QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// A database's name as the user reads it: a server's as given, a file's by its name.
QString shownName(const QString& name, bool server) {
    return server ? name : QFileInfo(name).fileName();
}

// Cells are selectable but not editable, so the grid only serves to pick a row.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}
}  // namespace

TForm47::TForm47(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm47"), QStringLiteral("Év választása"), parent) {
    auto* layout = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("gridYears"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Év"), QStringLiteral("Jegyek"),
                                       QStringLiteral("Utolsó felvásárlás"),
                                       QStringLiteral("Fájl")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumWidth(560);
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    m_open = new QPushButton(QStringLiteral("Megnyitás"), this);
    auto* close = new QPushButton(QStringLiteral("Bezárás"), this);
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    onClick(m_open, [this] { openChosen(); });
    onClick(close, [this] { reject(); });
    // A double-click has already made the clicked row current, so openChosen opens that row, as
    // Megnyitás would.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
            [this] { guard(ui(), [this] { openChosen(); }); });
}

void TForm47::onShow() {
    const bool server = data().onServer();
    m_note->setText(
        server ? QStringLiteral("A beállítófájl (termaro.ini) [Adatbazis] szakaszában megnevezett "
                                "évek a szerveren (Hely és a korábbi évek HelyÉÉÉÉ sorai). A "
                                "kiválasztott év nyílik meg; a program következő indításkor ismét "
                                "a Hely sorban megnevezett évet nyitja meg.")
               : QStringLiteral("A munkakönyvtár évei. A kiválasztott év nyílik meg; a program "
                                "következő indításkor ismét a folyó évet nyitja meg."));
    // Rebuilt on each showing; the grid rows below are added in the same order, so row n is
    // m_files[n].
    m_files = server ? serverYears(app()) : years::yearFiles(app().workFolder());
    m_grid->setRowCount(0);
    const QString open = data().databasePath();
    // Stays 0 when no listed database is the open one, so the first row is selected then.
    int openRow = 0;
    for (const years::YearFile& file : m_files) {
        QString problem;
        const bool isOpen = sameDatabase(file.path, open, server);
        // The open year's figures come from its own attachment, the others' from their files.
        YearSummary summary;
        if (isOpen) {
            // The open year is read through the present attachment and labelled with
            // run().openYear, so it is not attached a second time.
            summary = summarizeYear(data().database(), run().openYear);
            summary.year = run().openYear;
        } else {
            summary = readSummary(file, clockNow().date().year(), data(), &problem);
        }
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        m_grid->setItem(row, 0, cell(QString::number(summary.year)));
        m_grid->setItem(row, 1,
                        cell(problem.isEmpty() ? QString::number(summary.tickets) : QString("?"),
                             Qt::AlignRight));
        m_grid->setItem(
            row, 2,
            cell(summary.lastPurchase.isValid() ? dateText(summary.lastPurchase) : QString()));
        QString name = shownName(file.path, server);
        if (isOpen) name += QStringLiteral(" (megnyitva)");
        if (!problem.isEmpty()) name += QStringLiteral(" — nem nyitható meg");
        m_grid->setItem(row, 3, cell(name));
        if (!problem.isEmpty()) m_grid->item(row, 3)->setToolTip(problem);
        if (isOpen) openRow = row;
    }
    m_grid->resizeColumnsToContents();
    if (m_grid->rowCount() > 0) m_grid->selectRow(openRow);
    m_grid->setFocus();
}

void TForm47::openChosen() {
    const int row = m_grid->currentRow();
    // currentRow is -1 when nothing is selected; the upper bound keeps the grid and m_files in
    // step.
    if (row < 0 || row >= m_files.size()) {
        ui().message(QStringLiteral("Válassza ki a megnyitandó évet!"));
        return;
    }
    const bool server = data().onServer();
    // Locally the absolute path is passed, so the switch does not depend on relative names.
    const QString name =
        server ? m_files[row].path : QFileInfo(m_files[row].path).absoluteFilePath();
    // Choosing the year that is already open only closes the dialog.
    if (!sameDatabase(name, data().databasePath(), server)) {
        try {
            app().switchDatabase(name);
        } catch (const std::exception& e) {
            ui().message(QStringLiteral("A(z) %1 nem nyitható meg; a korábban megnyitott év "
                                        "maradt nyitva.\r%2")
                             .arg(server ? name : QDir::toNativeSeparators(name), errorText(e)));
            return;
        }
    }
    accept();
}

// Never asked on a server. Locally it takes [Ev] ValasztasInditaskor with exactly "1", and at
// least two year files in the working folder; with one file there is nothing to choose.
bool yearChoiceAskedAtStart(App& app) {
    if (app.data().onServer()) return false;
    const auto section = settings::readSection(
        settings::programSettingsPath(app.run(), app.workFolder()), QStringLiteral("Ev"));
    const auto it = section.find(QStringLiteral("valasztasinditaskor"));
    if (it == section.end() || it->second != QLatin1String("1")) return false;
    return years::yearFiles(app.workFolder()).size() > 1;
}
