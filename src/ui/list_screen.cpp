/*
 * Builds the layout the list screens share and a few helpers for their choices and totals. The
 * constructor stacks the choices layout, a grid bound to the rows query, a navigator over the same
 * query, and the three buttons. "Kigyüjtés" runs the subclass's collect() and then hides the
 * columns the collected rows lack. Whether "Nyomtatás" is enabled follows that result: it is off
 * before collecting and after invalidate(). PeriodFields, workingYear and workingDay derive their
 * dates from the run values and the program's clock; totalText formats one field of a totals
 * query.
 */
#include "ui/list_screen.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/clock.h"
#include "data/query.h"
#include "data/run_values.h"
#include "ui/navigator.h"

namespace {
QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    // Without auto-default, a focused button does not take the Enter key in a dialog, so Enter in
    // a choice field clicks nothing.
    b->setAutoDefault(false);
    return b;
}

QDateEdit* makeDateEdit(QWidget* parent, const QString& name, QDate date) {
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    edit->setCalendarPopup(true);
    return edit;
}
}  // namespace

ListScreen::ListScreen(App& app, const QString& className, const QString& caption, Query& rows,
                       QList<GridColumn> columns, QWidget* parent)
    : Screen(app, className, caption, parent), m_rows(rows) {
    auto* layout = new QVBoxLayout(this);
    m_choices = new QVBoxLayout;
    layout->addLayout(m_choices);

    m_grid = new QTableView(this);
    // A query named X gives a grid named "gridX", so each screen's grid can be found by its
    // query's name.
    m_grid->setObjectName(QStringLiteral("grid") + rows.name());
    // bindGrid parents the model to the grid and keeps the grid's current row and the query's
    // current row in step, both ways.
    m_model = bindGrid(m_grid, rows, std::move(columns));
    layout->addWidget(m_grid, 1);
    m_navigator = new Navigator(rows, ui(), Navigator::Buttons::Moving, this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(m_navigator);
    tools->addStretch();
    layout->addLayout(tools);

    m_collect = makeButton(QStringLiteral("Kigyüjtés"), this);
    m_print = makeButton(QStringLiteral("Nyomtatás"), this);
    m_cancel = makeButton(QStringLiteral("Mégsem"), this);
    // Printing needs a collection first; the collect handler switches it on only after collect()
    // returns.
    m_print->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_collect, m_print, m_cancel}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    onClick(m_collect, [this] {
        // Disabled before collecting: if collect() throws, the lines after it do not run, so
        // "Nyomtatás" stays off and nothing half-collected can be printed.
        m_print->setEnabled(false);
        collect();
        showCollectedColumns();
        m_print->setEnabled(true);
    });
    onClick(m_print, [this] { print(); });
    onClick(m_cancel, [this] { reject(); });
    resize(900, 600);
}

// A screen whose statement depends on a choice shows only the columns the rows have.
void ListScreen::showCollectedColumns() {
    for (int i = 0; i < m_model->columnCount(); ++i) {
        // A column is hidden only while the query is active and lacks the column's field; an
        // inactive query hides nothing.
        m_grid->setColumnHidden(i, m_rows.active() && !m_rows.hasField(m_model->fieldOf(i)));
    }
}

void ListScreen::invalidate() {
    m_print->setEnabled(false);
}

PeriodFields::PeriodFields(QWidget* parent, QBoxLayout* row, const QString& caption,
                           const RunValues& run)
    : QObject(parent) {
    const int year = workingYear(run);
    // With a working year of 2023, the fields open on 2023.01.01 and 2023.12.31.
    m_from = makeDateEdit(parent, QStringLiteral("fromDate"), QDate(year, 1, 1));
    m_to = makeDateEdit(parent, QStringLiteral("toDate"), QDate(year, 12, 31));
    auto* label = new QLabel(caption, parent);
    // The caption's mnemonic moves focus to the start date.
    label->setBuddy(m_from);
    row->addWidget(label);
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("-tól"), parent));
    row->addWidget(m_to);
    row->addWidget(new QLabel(QStringLiteral("-ig"), parent));
}

QDate PeriodFields::from() const {
    return m_from->date();
}
QDate PeriodFields::to() const {
    return m_to->date();
}
QString PeriodFields::fromText() const {
    return dateText(from());
}
QString PeriodFields::toText() const {
    return dateText(to());
}

int currentYear() {
    return clockNow().date().year();
}

namespace {
bool earlierYear(const RunValues& run) {
    // An openYear of 0 counts as no earlier year, so the calendar year is used.
    return run.earlierYearOpen && run.openYear != 0;
}
}  // namespace

int workingYear(const RunValues& run) {
    return earlierYear(run) ? run.openYear : currentYear();
}

QDate workingDay(const RunValues& run) {
    const QDate today = clockNow().date();
    // The day is shifted by the difference in years: on 2024-02-29 with openYear 2023,
    // addYears(-1) gives 2023-02-28, because Qt moves an invalid date to the last valid day of
    // that month.
    return earlierYear(run) ? today.addYears(run.openYear - today.year()) : today;
}

QString totalText(const Query& query, const QString& field) {
    // Returns before reading a value: an inactive or empty query has no current row to read from.
    if (!query.active() || query.isEmpty()) return QStringLiteral("0");
    const Value total = query.value(field);
    // A null sum also prints as "0"; any other value goes through numberText.
    return total.isNull() ? QStringLiteral("0") : numberText(total.asDouble());
}
