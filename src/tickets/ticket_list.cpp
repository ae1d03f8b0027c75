/*
 * Builds and drives the ticket list screen: a header box of value labels that follows the current
 * ZQ10 row, and a tab widget holding the ticket grid (ZQ10), the line grid (ZQ20) and the
 * producer's details (ZQ31), with a search row and action buttons below. ZQ10 holds the current
 * buyer's tickets joined to their producers, in one of a fixed set of orders. Header clicks, the
 * search and each show reopen it and set the order label to match. Switching tabs reopens ZQ20 and
 * ZQ31 for the current row's ticket number and producer code. Modify and void first compare the
 * selected row with the database through ZQ11. New and modify entries run as modal TForm9 dialogs,
 * and a list left closed afterwards is reloaded.
 */
#include "tickets/ticket_list.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "tickets/ticket_entry.h"
#include "tickets/ticket_hooks.h"
#include "tickets/ticket_recheck.h"
#include "ui/elided_label.h"
#include "ui/grid_binding.h"
#include "ui/navigator.h"

namespace {
// Stored in run().ticketEntryMode before a TForm9 is opened; one text marks a new ticket, the
// other a change of the selected one.
const QString newMode = QStringLiteral("Új felvásárlási jegy");
const QString modifyMode = QStringLiteral("Felvásárlási jegy módositás");
const QString numberOrderLabel =
    QStringLiteral("Felvásárlási jegy lista, \"Bizonylatszám\" szerint");
// Shown after onShow and after a successful output, both of which leave the list in number order.
const QString reloadLabel = QStringLiteral("A lista, \"Bszám\" szerint");

// Pairs a form label with a column name; the column becomes the value label's object name, and
// fillValueLabels reads the field by that name.
struct Labelled {
    const char* label;
    const char* column;
};

// The first six entries go to the left column of the header box and the remaining five to the
// right, in this order.
const Labelled headerFields[] = {
    {"ID:", "ID_FJFEJ"},
    {"Bszám:", "F_BSZAM"},
    {"Átvevőkód:", "F_AKOD"},
    {"Őstermelőkód:", "F_OSTERMKOD"},
    {"Dátum:", "F_KELT"},
    {"Szja:", "F_SZJA"},
    {"Print:", "F_PRN"},
    {"Megjegyzés:", "F_MEGJ"},
    {"Érvényesitve:", "O_ERVKELT"},
    {"Betétlap:", "O_BETETLAP"},
    {"Érvényt. bszám:", "F_ERVENYT"},
};

// 23 entries: layoutProducerPage puts 23 / 2 + 1 = 12 on the left and the other 11 on the right.
const Labelled producerFields[] = {
    {"Név:", "O_NEV"},
    {"ID:", "ID_OSTERMELO"},
    {"Kód:", "O_KOD"},
    {"Irányítószám:", "O_IRSZAM"},
    {"Helységnév:", "O_HELYSEGNEV"},
    {"Utca:", "O_UTCA"},
    {"Adóazonosító jel:", "O_ADOAZON"},
    {"Őstermelői igazolvány szám:", "O_IGSZAM"},
    {"Regisztrációs szám:", "O_REGSZAM"},
    {"Családi gazdaság szám:", "O_CSGAZD"},
    {"TAJ szám:", "O_TAJ"},
    {"Adószám:", "O_ADOSZAM"},
    {"Bankszámlaszám:", "O_BANKSZLA"},
    {"Szja %:", "O_SZJA"},
    {"Születési név:", "O_SZULNEV"},
    {"Születési hely:", "O_SZULHELY"},
    {"Születési idő:", "O_SZIDO"},
    {"Anyja neve:", "O_ANYJA"},
    {"Neme:", "O_NEME"},
    {"Családi gazd. nyilv. szám:", "O_CSGAZD1"},
    {"Érvényes:", "O_ERVKELT1"},
    {"NÉBIH tev.azon.:", "O_IGSZAM1"},
    {"FELIR azon.:", "O_FELIR"},
};

// Column title → ORDER BY clause and order label; other titles do not sort.
struct SortOrder {
    const char* field;
    const char* orderBy;
    const char* label;
};
// A clicked column's field is matched case-insensitively against `field`. For example, the "Név"
// column (o_nev) reorders by o_nev and shows the "név szerint" label, while a click on
// "Megjegyzés" (F_MEGJ) finds no entry and leaves the list as it is.
const SortOrder sortOrders[] = {
    {"F_BSZAM", "f_Bszam", "Felvásárlási jegy lista, \"Bizonylatszám\" szerint"},
    {"F_OSTERMKOD", "f_ostermkod", "Felvásárlási jegy lista, \"Őstermelőkód\" szerint"},
    {"o_nev", "o_nev", "Felvásárlási jegy lista, név szerint"},
    {"F_KELT", "f_kelt", "Felvásárlási jegy lista, dátum szerint"},
    {"F_PRN", "f_prn", "Felvásárlási jegy lista, volt-e nyomtatva szerint"},
};

// Makes one selectable label per entry, named by its column, and returns them in table order.
// `count` must not run past the end of `fields`.
QList<QLabel*> addValueLabels(QWidget* parent, QFormLayout* form, const Labelled* fields,
                              size_t count) {
    QList<QLabel*> values;
    for (size_t i = 0; i < count; ++i) {
        auto* value = new ElidedLabel(parent);
        value->setObjectName(QString::fromLatin1(fields[i].column));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromUtf8(fields[i].label), value);
        values << value;
    }
    return values;
}

// Another screen may leave a different statement in the query: missing columns show empty.
void fillValueLabels(const QList<QLabel*>& labels, const Query& q) {
    for (QLabel* label : labels) {
        label->setText(q.hasField(label->objectName()) ? q.text(label->objectName()) : QString());
    }
}

// The view's own sorting is off, so a header click only reaches sortByColumn, which reopens ZQ10
// with an ORDER BY clause.
QTableView* makeGrid(QWidget* parent, const QString& name) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setSortingEnabled(false);
    return grid;
}
}  // namespace

// The LEFT JOIN keeps tickets whose producer code matches no producer row; their o_ columns come
// back empty. Only the current buyer's tickets (f_akod) are listed.
void TForm8::openList(App& app, const QString& orderBy) {
    app.data().query("ZQ10").reopen(
        {QStringLiteral(
             "SELECT * FROM FjFej LEFT JOIN ostermelo ON FjFej.f_ostermkod = Ostermelo.o_kod"),
         QStringLiteral("WHERE f_akod = :p1"),
         QStringLiteral("ORDER BY ") + orderBy},  // one of the fixed clauses, never user text
        {{"p1", Value::text(app.run().buyerCode)}});
}

// Number order, then the cursor is placed on the ticket last saved.
void TForm8::reload(App& app) {
    openList(app);
    locateLastSaved(app);
}

// Positions ZQ10 by f_bszam on run().lastSavedTicketNumber.
void TForm8::locateLastSaved(App& app) {
    app.data().query("ZQ10").locate(QStringLiteral("f_bszam"), app.run().lastSavedTicketNumber,
                                    true, true);
}

// The list is opened here and m_listJustOpened is set, so the first onShow only has to position it
// instead of reading it again.
TForm8::TForm8(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm8"), QStringLiteral("Felvásárlási jegy"), parent) {
    // Widgets are made in focus order: the tab order follows their creation.
    auto* layout = new QVBoxLayout(this);
    layoutHeader(layout);

    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    layoutListPage();
    layoutLinesPage();
    layoutProducerPage();

    QPushButton* find = layoutSearch(layout);
    const ListButtons buttons = layoutButtons(layout);
    wire(find, buttons);

    resize(900, 650);
    openList(app);
    m_listJustOpened = true;
}

void TForm8::layoutHeader(QVBoxLayout* layout) {
    auto* header = new QGroupBox(QStringLiteral("Felvásárlási jegy fejsor adata"), this);
    auto* headerColumns = new QHBoxLayout(header);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    headerColumns->addLayout(left);
    headerColumns->addLayout(right);
    // m_headerValues keeps both columns' labels in table order, which fillValueLabels relies on
    // only through their object names.
    m_headerValues = addValueLabels(header, left, headerFields, 6);
    m_headerValues += addValueLabels(header, right, headerFields + 6, std::size(headerFields) - 6);
    layout->addWidget(header);
}

void TForm8::layoutListPage() {
    auto* listPage = new QWidget(m_tabs);
    auto* listLayout = new QVBoxLayout(listPage);
    m_order = new QLabel(QStringLiteral("Fejsor rendezettsége:"), listPage);
    m_order->setObjectName(QStringLiteral("orderLabel"));
    listLayout->addWidget(m_order);
    m_grid = makeGrid(listPage, QStringLiteral("gridZQ10"));
    Query& list = data().query("ZQ10");
    // m_model is kept so sortByColumn can turn a clicked section index into its field name.
    m_model = bindGrid(m_grid, list,
                       {{"F_BSZAM", "Bszám", 80},
                        {"F_OSTERMKOD", "Österm.kód", 70},
                        {"o_nev", "Név", 180},
                        {"F_KELT", "Dátum", 80},
                        {"F_PRN", "Print", 40},
                        {"F_MEGJ", "Megjegyzés", 150},
                        {"o_Irszam", "Irszám", 50},
                        {"o_Helysegnev", "Helységnév", 120},
                        {"o_Utca", "Utca", 120},
                        {"o_Adoszam", "Adószám", 100},
                        {"o_Adoazon", "Adóazonositó", 100},
                        {"F_SZJA", "Szja", 40},
                        {"ID_FJFEJ", "ID", 50}});
    listLayout->addWidget(m_grid, 1);
    listLayout->addWidget(new Navigator(list, ui(), Navigator::Buttons::Moving, listPage));
    m_tabs->addTab(listPage, QStringLiteral("Fejsor"));
}

void TForm8::layoutLinesPage() {
    auto* linesPage = new QWidget(m_tabs);
    auto* linesLayout = new QVBoxLayout(linesPage);
    auto* lineGrid = makeGrid(linesPage, QStringLiteral("gridZQ20"));
    Query& lines = data().query("ZQ20");
    bindGrid(lineGrid, lines,
             {{"S_BSZAM", "Bizonylatszám", 80},
              {"S_MEGNEVEZES", "Megnevezés", 160},
              {"S_BRUTTO", "Mennyiség", 70},
              {"S_MEGY", "M.egys.", 50},
              {"S_EAR", "Egységár", 70},
              {"S_KOMPMERTEKE", "Komp. %", 50},
              {"S_FELVAR", "Felvásár. ár", 80},
              {"S_KOMPFELAR", "Komp.felár", 70},
              {"S_VETELAR", "Vételár", 80},
              {"S_SZJA", "Szja %", 50},
              {"S_VTSZ", "VTSZ", 70},
              {"ID_FJSOR", "ID", 50},
              {"S_TERMEKKOD", "Termékkód", 60},
              {"S_AKOD", "Átvevő", 50}});
    linesLayout->addWidget(lineGrid, 1);
    linesLayout->addWidget(new Navigator(lines, ui(), Navigator::Buttons::Moving, linesPage));
    m_tabs->addTab(linesPage, QStringLiteral("Tételsor"));
}

void TForm8::layoutProducerPage() {
    auto* producerPage = new QWidget(m_tabs);
    auto* producerColumns = new QHBoxLayout(producerPage);
    auto* producerLeft = new QFormLayout;
    auto* producerRight = new QFormLayout;
    producerColumns->addLayout(producerLeft);
    producerColumns->addLayout(producerRight);
    // With 23 fields, half is 12, so the left column gets one more row than the right.
    const size_t half = std::size(producerFields) / 2 + 1;
    m_producerValues = addValueLabels(producerPage, producerLeft, producerFields, half);
    m_producerValues += addValueLabels(producerPage, producerRight, producerFields + half,
                                       std::size(producerFields) - half);
    m_tabs->addTab(producerPage, QStringLiteral("Östermelő"));
}

QPushButton* TForm8::layoutSearch(QVBoxLayout* layout) {
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setToolTip(QStringLiteral("Kezdö betükre rákeres"));
    // The filter reruns the search on every key release in this field.
    m_search->installEventFilter(this);
    auto* find = new QPushButton(QStringLiteral("Keres"), this);
    searchRow->addWidget(m_search);
    searchRow->addWidget(find);
    layout->addLayout(searchRow);
    return find;
}

TForm8::ListButtons TForm8::layoutButtons(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    ListButtons buttons;
    buttons.add = new QPushButton(QStringLiteral("Új"), this);
    // "Módosít" and "Érvénytelenit" stay as members: the first has the F-key filter and the second
    // takes focus back after a refusal.
    m_modify = new QPushButton(QStringLiteral("Módosít"), this);
    buttons.cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    buttons.view = new QPushButton(QStringLiteral("Megtekint"), this);
    buttons.print = new QPushButton(QStringLiteral("Nyomtat"), this);
    m_void = new QPushButton(QStringLiteral("Érvénytelenit"), this);
    m_void->setToolTip(
        QStringLiteral("Stornó. A kiválasztott bizonylat mennyiség minusz eggyel szorzása és új "
                       "bizonylatszámon létrehozva."));
    for (QPushButton* b :
         {buttons.add, m_modify, buttons.cancel, buttons.view, buttons.print, m_void}) {
        // Keeps these buttons from acting as auto-default buttons that Enter would press.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    // Lets the F key on this button open the ticket for change without the print and type checks.
    m_modify->installEventFilter(this);
    return buttons;
}

void TForm8::wire(QPushButton* find, const ListButtons& buttons) {
    onClick(find, [this] { search(); });
    onClick(buttons.add, [this] { newTicket(); });
    onClick(m_modify, [this] { modifyTicket(); });
    onClick(buttons.cancel, [this] { reject(); });
    onClick(buttons.view, [this] { output(QStringLiteral("Megtekint")); });
    onClick(buttons.print, [this] { output(QStringLiteral("Nyomtat")); });
    onClick(m_void, [this] { voidTicket(); });
    // A header click is run under the guard, so a failing reopen is reported by the UI instead of
    // escaping the slot.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { guard(ui(), [&] { sortByColumn(section); }); });
    // Any tab switch reopens the line and producer queries for the current list row; moving in the
    // list alone does not refresh them.
    connectGuarded(m_tabs, &QTabWidget::currentChanged, this, ui(), [this] { tabChanged(); });
    Query& list = data().query("ZQ10");
    // Both a row move and a reopen refresh the header labels, so they never show a row from a
    // closed statement.
    connect(&list, &Query::currentChanged, this, [this] { showHeader(); });
    connect(&list, &Query::reset, this, [this] { showHeader(); });
    Query& producer = data().query("ZQ31");
    connect(&producer, &Query::currentChanged, this, [this] { showProducer(); });
    connect(&producer, &Query::reset, this, [this] { showProducer(); });
}

QString TForm8::orderLabel() const {
    return m_order->text();
}
void TForm8::setOrderLabel(const QString& text) {
    m_order->setText(text);
}

// std::exchange reads and clears the flag: the first show after construction only locates, and
// every later show reopens the list in number order before locating.
void TForm8::onShow() {
    // Opened by the constructor a moment ago: positioning it is enough.
    if (std::exchange(m_listJustOpened, false))
        locateLastSaved(app());
    else
        reload(app());
    setOrderLabel(reloadLabel);
}

bool TForm8::eventFilter(QObject* watched, QEvent* event) {
    // Each released key repeats the whole search: the list is reopened and the typed text is
    // located again.
    if (watched == m_search && event->type() == QEvent::KeyRelease) {
        guard(ui(), [this] { search(); });
    } else if (watched == m_modify && event->type() == QEvent::KeyPress) {
        // F on "Módosít" opens the ticket for change without the print and type checks.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain or shifted F counts, while Ctrl or Alt combinations fall through. Returning true
        // consumes the key so the button does not see it.
        if (key->key() == Qt::Key_F &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            guard(ui(), [this] { openForModify(); });
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void TForm8::showHeader() {
    fillValueLabels(m_headerValues, data().query("ZQ10"));
}
void TForm8::showProducer() {
    fillValueLabels(m_producerValues, data().query("ZQ31"));
}

// Looks up the clicked section's field in sortOrders. On a match the list is reopened with that
// clause, moved to its first row, and the label is changed.
void TForm8::sortByColumn(int column) {
    const QString field = m_model->fieldOf(column);
    for (const SortOrder& order : sortOrders) {
        if (field.compare(QLatin1String(order.field), Qt::CaseInsensitive) != 0) continue;
        openList(app(), QString::fromLatin1(order.orderBy));
        data().query("ZQ10").first();
        setOrderLabel(QString::fromUtf8(order.label));
        return;
    }
}

// Reopens in the default number order because the text is located on f_Bszam, and the label says
// so.
void TForm8::search() {
    openList(app());
    data().query("ZQ10").locate(QStringLiteral("f_Bszam"), m_search->text(), true, true);
    setOrderLabel(numberOrderLabel);
}

// When ZQ10 has no fields, empty strings are bound, so the two queries are still reopened rather
// than keeping an earlier ticket's rows.
void TForm8::tabChanged() {
    const Query& list = data().query("ZQ10");
    const QString number = list.fieldCount() > 0 ? list.text("f_bszam") : QString();
    const QString producer = list.fieldCount() > 0 ? list.text("f_ostermkod") : QString();
    data().query("ZQ20").reopen(QStringLiteral("SELECT * FROM FjSor WHERE s_Bszam = :p0"),
                                {{"p0", Value::text(number)}});
    data().query("ZQ31").reopen(QStringLiteral("SELECT * FROM ostermelo WHERE o_kod = :p0"),
                                {{"p0", Value::text(producer)}});
}

// The entry lives in its own block, so it is destroyed before the list is checked.
void TForm8::newTicket() {
    run().ticketEntryMode = newMode;
    {
        TForm9 entry(app(), this);
        openModal(entry);
    }
    // Lines written by an abandoned entry were committed, which closed the list.
    if (!data().query("ZQ10").active()) reload(app());
}

// An inactive or empty list has nothing to compare and counts as fine. Otherwise the header is
// read by ID into ZQ11 and compared with the list row through ticketHeaderValues.
bool TForm8::refreshSelected() {
    Query& list = data().query("ZQ10");
    if (!list.active() || list.isEmpty()) return true;
    const QString number = list.text("f_bszam");
    Query& fresh = data().query("ZQ11");
    fresh.reopen(QStringLiteral("SELECT * FROM FjFej WHERE ID_FjFej = :p1"),
                 {{"p1", Value::integer(list.integer("ID_FjFej"))}});
    const bool gone = fresh.isEmpty();
    // On a difference or a deletion the list is reread with its own statement and relocated by
    // number, so later checks of f_prn, F_TIPUS and F_ERVENYT see the stored values.
    if (gone || ticketHeaderValues(fresh) != ticketHeaderValues(list)) {
        list.close();
        list.open();  // the statement, order and parameters it had
        list.locate(QStringLiteral("f_bszam"), number, false, false);
    }
    if (gone) {
        ui().message(QStringLiteral("Hiba82: ") + ticketChangeText(TicketChange::Gone, number));
        return false;
    }
    return true;
}

// Refuses a printed ticket (f_prn "I") or any ticket whose F_TIPUS is not "1". The F-key path on
// the button skips both checks.
void TForm8::modifyTicket() {
    if (!refreshSelected()) return;
    const Query& marks = data().query("ZQ10");
    if (marks.text("f_prn") == QLatin1String("I")) {
        ui().notice(QStringLiteral("A felvásárlási jegy már nyomtatva volt!"));
        return;
    }
    if (marks.text("F_TIPUS") != QLatin1String("1")) {
        ui().notice(QStringLiteral("Az érvénytelenített felvásárlási jegy nem módosítható!"));
        return;
    }
    openForModify();
}

// fill() must run before openModal, because it copies the current ZQ10 row into the entry's
// fields.
void TForm8::openForModify() {
    run().ticketEntryMode = modifyMode;
    {
        TForm9 entry(app(), this);
        entry.fill();
        openModal(entry);
    }
    // As after a new ticket, a list closed by the entry's committed writes is read again.
    if (!data().query("ZQ10").active()) reload(app());
}

// A false result leaves the list and its label untouched; runTicketOutput has then shown nothing.
void TForm8::output(const QString& mode) {
    run().printMode = mode;
    if (runTicketOutput(app(), this)) {
        reload(app());
        setOrderLabel(reloadLabel);
    }
}

// Only a printed ticket with an empty F_ERVENYT may be voided, after a confirmation that stores
// the number in run().voidNumber. Otherwise a storno is told it cannot be voided, and an original
// is told it already has been. Focus returns to the button after each refusal.
void TForm8::voidTicket() {
    if (!refreshSelected()) {
        ui().focus(m_void);
        return;
    }
    const Query& list = data().query("ZQ10");
    if (list.text("f_prn") != QLatin1String("I")) {
        ui().message(QStringLiteral("Nem volt nyomtatva. Nem érvényteleníthető!"));
        ui().focus(m_void);
        return;
    }
    if (list.text("F_ERVENYT").trimmed().isEmpty()) {
        const QString number = list.text("f_bszam");
        if (ui().ask(QStringLiteral("Érvényteleniteni szeretné a ") + number +
                     QStringLiteral(" bizonylatot? "))) {
            run().voidNumber = number;
            openVoidingScreen(app(), this);
        }
        return;
    }
    ui().message(list.text("f_tipus") != QLatin1String("1")
                     ? QStringLiteral("Érvénytelent (storno) nem lehet érvényteleníteni!")
                     : QStringLiteral("Már érvénytelenítve van!"));
    ui().focus(m_void);
}
