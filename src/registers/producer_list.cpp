/*
 * Builds the producer list: a grid bound to query ZQ30, a navigator, a name search and an "Adata"
 * panel whose value labels are refilled from the current ZQ30 row whenever that query's current
 * row changes or it resets. Sorting and searching both reopen ZQ30 through openList, a sort by the
 * marked column's position in listColumns and a search in name order followed by a locate on the
 * typed name. New and change set the run's entry mode, then open TForm5 modally with its
 * orderLineChanged wired to this screen's order line. Deletion, printing and copying the FELIR
 * column to the clipboard act on the current ZQ30 row.
 */
#include "registers/producer_list.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/errors.h"
#include "registers/producer_entry.h"
#include "registers/register_rows.h"
#include "ui/elided_label.h"
#include "ui/grid_binding.h"
#include "ui/navigator.h"
#include "ui/report_request.h"

namespace {
// The order line's resting text: set on show, after a name search and after every deletion
// attempt, replacing whatever order a sort or the entry screen reported.
const QString instructionLine =
    QStringLiteral("Sorrend: Oszlop megjelölés és klikk az oszlop fejlécre");
// Passed as the last statement line of openProducerList; the leading spaces keep it apart from the
// FROM line it is joined after.
const QString nameOrder = QStringLiteral("         ORDER BY o_Nev ");

// The producer list statement's columns; a sort names a column by its position here.
const char* const listColumns[] = {
    "o_kod",      "o_Nev",     "o_Irszam",  "o_Helysegnev", "o_Utca",       "o_Adoazon",
    "o_Igszam",   "o_Regszam", "o_Adoszam", "o_Szulhely",   "o_Szido",      "o_Anyja",
    "o_Csgazd",   "o_Szulnev", "o_Neme",    "o_Bankszla",   "O_ERVKELT",    "O_BETETLAP",
    "O_MUVKTG",   "O_MNYPTAG", "o_Szja",    "o_TAJ",        "O_AKOD",       "ID_ostermelo",
    "o_kamara",   "o_felir",   "O_KERULET", "O_JELLEG",     "O_HAZSZAM",    "O_EPULET",
    "O_LEPCSO",   "O_SZINT",   "O_AJTO",    "O_FHAT",       "O_KOZADOSZAM", "O_FELJEGYZ",
    "O_ERVKELT1", "o_Csgazd1", "o_Igszam1",
};

// Grid columns by upper-case field name, caption and width. O_FELIR and the address parts
// (O_JELLEG, O_HAZSZAM and the like) are selected by the statement but not shown here; they reach
// the user only through the detail panel and the clipboard.
const QList<GridColumn> gridColumns = {
    {"O_KOD", "Kód", 50},
    {"O_NEV", "Név", 200},
    {"O_IRSZAM", "Irszám", 50},
    {"O_HELYSEGNEV", "Helységnév", 120},
    {"O_UTCA", "Utca", 140},
    {"O_ADOAZON", "Adóazonositó", 90},
    {"O_IGSZAM", "Östermelöi", 80},
    {"O_REGSZAM", "Reg.szám", 80},
    {"O_ADOSZAM", "Adószám", 90},
    {"O_SZULHELY", "Szül.hely", 100},
    {"O_SZIDO", "Szül.idö", 80},
    {"O_ANYJA", "Anyja", 140},
    {"O_CSGAZD", "Családigazd.", 80},
    {"O_SZULNEV", "Szül.név", 140},
    {"O_NEME", "Neme", 40},
    {"O_BANKSZLA", "Bank szla", 180},
    {"O_ERVKELT", "Érv.kelte", 80},
    {"O_BETETLAP", "Betétlap", 80},
    {"O_MUVKTG", "Müv.ktg.", 60},
    {"O_MNYPTAG", "Magánny.", 60},
    {"O_SZJA", "szja", 40},
    {"O_TAJ", "TAJ", 80},
    {"O_AKOD", "Átvevö", 50},
    {"ID_OSTERMELO", "ID", 50},
    {"O_KAMARA", "kamarai reg.", 120},
    {"O_IGSZAM1", "Nébih azonosító", 120},
    {"O_ERVKELT1", "Érv.kezdete", 80},
    {"O_CSGAZD1", "Nébih családi gazd.szám", 140},
};

// One line of the "Adata" panel: a caption and the columns shown side by side after it.
struct DetailLine {
    const char* caption;
    // Each column gets its own label in the row, named after the column, which is how showDetails
    // knows what to put in it.
    QList<const char*> columns;
};
// Left panel of "Adata": identity, address and bank data; the address line shows five columns side
// by side.
const DetailLine personLines[] = {
    {"Neve:", {"O_NEV"}},
    {"ID:", {"ID_OSTERMELO"}},
    {"Kód:", {"O_KOD"}},
    {"Cim:", {"O_IRSZAM", "O_HELYSEGNEV", "O_UTCA", "O_JELLEG", "O_HAZSZAM"}},
    {"Adóazonositó:", {"O_ADOAZON"}},
    {"Adószám:", {"O_ADOSZAM"}},
    {"Bank szla:", {"O_BANKSZLA"}},
    {"Nap:", {"O_FHAT"}},
};
// Middle panel; registryLines is appended below these in the same grid.
const DetailLine birthLines[] = {
    {"Szül. hely:", {"O_SZULHELY"}},   {"Születési idő:", {"O_SZIDO"}}, {"Neme:", {"O_NEME"}},
    {"Születési név:", {"O_SZULNEV"}}, {"Anyja neve:", {"O_ANYJA"}},
};
const DetailLine registryLines[] = {
    {"FELIR:", {"O_FELIR"}},
    {"Kamarai reg.:", {"O_KAMARA"}},
    {"Nébih tevékenységazonosító: ", {"O_IGSZAM1"}},
    {"érvényesség kezdete:", {"O_ERVKELT1"}},
    {"családi gazd.nyilv.száma:", {"O_CSGAZD1"}},
};
// Right panel, inside its own group box, for the registration valid until the end of 2020.
const DetailLine formerLines[] = {
    {"Reg.szám:", {"O_REGSZAM"}},         {"Ősterm.Ig.szám:", {"O_IGSZAM"}},
    {"Érvényesitve:", {"O_ERVKELT"}},     {"TAJ:", {"O_TAJ"}},
    {"Családi gazd.szám:", {"O_CSGAZD"}},
};

// The lookup column is set before the reopen so the keys read with the rows include O_KOD. The 39
// columns are split 13, 13 and 13 over three lines; the first two end in a comma, the last does
// not, since the FROM line follows it.
void openProducerList(Query& q, const QString& orderBy) {
    // The list is located by code (the producer just saved, the remembered one) whatever its
    // order: the codes are read with the keys, not row by row.
    q.setLookupColumns({QStringLiteral("O_KOD")});
    QStringList columns;
    for (const char* c : listColumns) columns << QString::fromLatin1(c);
    q.reopen({QStringLiteral("SELECT ") + columns.mid(0, 13).join(QStringLiteral(", ")) + ',',
              QStringLiteral("       ") + columns.mid(13, 13).join(QStringLiteral(", ")) + ',',
              QStringLiteral("       ") + columns.mid(26).join(QStringLiteral(", ")),
              QStringLiteral("  FROM ostermelo     "), orderBy});
}

// Auto-default is off so that a focused button does not become the dialog's default and get
// pressed by Enter typed in an input.
QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TForm4::TForm4(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm4"), QStringLiteral("Őstermelő"), parent) {
    Query& list = data().query("ZQ30");
    auto* layout = new QVBoxLayout(this);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gridZQ30"));
    // The model is kept to map a grid column back to its field name for sorting and to check for
    // rows after a reopen.
    m_model = bindGrid(m_grid, list, gridColumns);
    // The grid is filtered for focus-out, which copies the current FELIR to the clipboard.
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    auto* tools = new QHBoxLayout;
    m_navigator = new Navigator(list, ui(), Navigator::Buttons::Moving, this);
    // The navigator's buttons are filtered too, so leaving the navigator also copies FELIR; moving
    // between its own buttons does not (see eventFilter).
    for (QToolButton* b : m_navigator->findChildren<QToolButton*>()) b->installEventFilter(this);
    tools->addWidget(m_navigator);
    auto* searchLabel = new QLabel(QStringLiteral("Név:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchName"));
    m_search->setToolTip(QStringLiteral("Kezdö betükre rákeres"));
    // Filtered for key release: each key typed searches again, so the list follows the name as it
    // is typed.
    m_search->installEventFilter(this);
    searchLabel->setBuddy(m_search);
    auto* find = makeButton(QStringLiteral("Keres"), this);
    tools->addSpacing(20);
    tools->addWidget(searchLabel);
    tools->addWidget(m_search);
    tools->addWidget(find);
    tools->addStretch();
    layout->addLayout(tools);

    m_orderLine = new QLabel(instructionLine, this);
    m_orderLine->setObjectName(QStringLiteral("orderLine"));
    layout->addWidget(m_orderLine);
    layout->addWidget(
        new QLabel(QStringLiteral("FELIR másolás vágólapra (Ctrl C) : Klikk a név sorra"), this));

    auto* details = new QGroupBox(QStringLiteral("Adata"), this);
    details->setObjectName(QStringLiteral("Adata"));
    auto* panels = new QHBoxLayout(details);
    // Appends after the rows the grid already has. The empty check is needed because
    // QGridLayout::rowCount() is 1 even for an empty grid: the birth grid gets rows 0 to 4 from
    // birthLines, and registryLines then starts at row 5 instead of overlapping.
    const auto addLines = [this](QWidget* box, QGridLayout* grid, const auto& lines) {
        int row = grid->count() == 0 ? 0 : grid->rowCount();
        for (const DetailLine& line : lines) {
            grid->addWidget(new QLabel(QString::fromUtf8(line.caption), box), row, 0);
            auto* values = new QHBoxLayout;
            for (const char* column : line.columns) {
                auto* value = new ElidedLabel(box);
                value->setObjectName(QString::fromLatin1(column));
                value->setTextInteractionFlags(Qt::TextSelectableByMouse);
                values->addWidget(value);
                // Every value label of every panel is collected here; showDetails fills them all
                // by their object names.
                m_details << value;
            }
            values->addStretch();
            grid->addLayout(values, row++, 1);
        }
    };
    auto* personGrid = new QGridLayout;
    addLines(details, personGrid, personLines);
    auto* birthGrid = new QGridLayout;
    addLines(details, birthGrid, birthLines);
    addLines(details, birthGrid, registryLines);
    auto* former = new QGroupBox(QStringLiteral("2020.12.31 -ig:"), details);
    auto* formerGrid = new QGridLayout(former);
    addLines(former, formerGrid, formerLines);
    // The former registration's panel gets room for its ten-digit numbers and dates.
    panels->addLayout(personGrid, 4);
    panels->addLayout(birthGrid, 4);
    panels->addWidget(former, 3, Qt::AlignTop);
    layout->addWidget(details);

    auto* buttons = new QHBoxLayout;
    auto* choose = makeButton(QStringLiteral("Kiválaszt"), this);
    auto* add = makeButton(QStringLiteral("Új"), this);
    m_change = makeButton(QStringLiteral("Módosít"), this);
    // Filtered so that J or M pressed on the change button starts a change (see eventFilter).
    m_change->installEventFilter(this);
    auto* remove = makeButton(QStringLiteral("Töröl"), this);
    auto* print = makeButton(QStringLiteral("Nyomtat"), this);
    auto* cancel = makeButton(QStringLiteral("Mégsem"), this);
    for (QPushButton* b : {choose, add, m_change, remove, print, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(1000, 680);

    onClick(find, [this] { searchByName(); });
    onClick(choose, [this] { accept(); });
    onClick(cancel, [this] { reject(); });
    onClick(add, [this] { addProducer(); });
    onClick(m_change, [this] { changeProducer(); });
    onClick(remove, [this] { deleteProducer(); });
    onClick(print, [this] { this->print(); });
    // A single click or a double click on any cell copies FELIR of the row that becomes current.
    connectGuarded(m_grid, &QTableView::clicked, this, ui(), [this] { copyFelir(); });
    connectGuarded(m_grid, &QTableView::doubleClicked, this, ui(), [this] { copyFelir(); });
    // The clicked section's index is not used: the sort goes by the column of the marked cell, so
    // a column is chosen by marking a cell in it and then clicking any header.
    connectGuarded(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, ui(),
                   [this] { sortByMarkedColumn(); });
    // Both signals refill the panel, so it follows navigation, locates and every reopen.
    connect(&list, &Query::currentChanged, this, [this] { showDetails(); });
    connect(&list, &Query::reset, this, [this] { showDetails(); });

    // An old database fails here; the schema test on show tells the user what to run.
    guardQuietly([&list] { openProducerList(list, nameOrder); });
    // Fills the labels with whatever ZQ30 holds, also when the open above failed.
    showDetails();
}

// Static so the entry screens can reload without a TForm4 instance. Called on show and after each
// deletion attempt, it drops any sort or search order.
void TForm4::reload(App& app) {
    Query& list = app.data().query("ZQ30");
    openProducerList(list, nameOrder);
    list.locate(QStringLiteral("O_KOD"), app.run().rememberedProducerCode, true, true);
}

QString TForm4::orderLine() const {
    return m_orderLine->text();
}
void TForm4::setOrderLine(const QString& text) {
    m_orderLine->setText(text);
}

// Probes the table for O_IGSZAM1 through ZQ32. Without it the user is only told what to run, and
// the list keeps whatever the constructor could open; with it the list is reloaded, the order line
// reset and the clipboard emptied.
void TForm4::onShow() {
    Query& probe = data().query("ZQ32");
    probe.reopen(QStringLiteral("SELECT * FROM ostermelo   "));
    const bool upgraded = probe.hasField(QStringLiteral("O_IGSZAM1"));
    probe.close();
    if (!upgraded) {
        ui().notice(QStringLiteral(
            "Frissítés. Menü->Segédlet->Nébih azon. felvétele menüpont végrehajtása!"));
        return;
    }
    reload(app());
    setOrderLine(instructionLine);
    ui().setClipboardText(QString());
}

// Only J or M on the change button is consumed (true); every other event, including the keys that
// trigger a search or a copy, still goes on to Screen.
bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_search && type == QEvent::KeyRelease) {
        guard(ui(), [this] { searchByName(); });
    } else if (watched == m_change && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_J || key == Qt::Key_M) {
            guard(ui(), [this] { changeProducer(); });
            return true;
        }
    } else if (type == QEvent::FocusOut) {
        const bool leftGrid = watched == m_grid;
        // A navigator button losing focus counts only when the new focus widget is outside the
        // navigator, so stepping from one of its buttons to another copies nothing.
        const bool leftNavigator = watched->parent() == m_navigator &&
                                   !m_navigator->isAncestorOf(QApplication::focusWidget());
        if (leftGrid || leftNavigator) guard(ui(), [this] { copyFelir(); });
    }
    return Screen::eventFilter(watched, event);
}

// After the reopen the first row is made current in the column that was marked: with O_UTCA (grid
// column 4) marked, index (0, 4) is marked again, so the next header click sorts by O_UTCA again.
// With no rows nothing is marked.
void TForm4::openList(const QString& orderBy) {
    // The marked column stays marked through the reopening, so a second title click repeats.
    const int marked = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    openProducerList(data().query("ZQ30"), orderBy);
    if (m_model->rowCount() > 0) m_grid->setCurrentIndex(m_model->index(0, marked));
}

// Reopens in name order before locating, so a prior column sort does not break the name prefix
// search.
void TForm4::searchByName() {
    openList(nameOrder);
    data().query("ZQ30").locate(QStringLiteral("O_NEV"), m_search->text(), true, true);
    setOrderLine(instructionLine);
}

// The position is 1-based for ORDER BY: a marked O_HELYSEGNEV cell matches listColumns[3]
// case-insensitively, the loop stops with position 4 and the list reopens with "ORDER BY 4". No
// marked cell sorts by the first grid column, O_KOD.
void TForm4::sortByMarkedColumn() {
    const QModelIndex marked = m_grid->currentIndex();
    const QString field = m_model->fieldOf(marked.isValid() ? marked.column() : 0);
    int position = 1;
    for (const char* column : listColumns) {
        if (field.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) break;
        ++position;
    }
    openList(QStringLiteral("  ORDER BY ") + QString::number(position));
}

// Counts the current producer's FjFej rows marked printed ('I' in f_prn); grouping by the code
// gives at most one row, read from its "db" column.
int TForm4::printedTicketCount() {
    const QString code = data().query("ZQ30").text(QStringLiteral("O_KOD"));
    Query& q = data().query("ZQ31");
    q.reopen({QStringLiteral("SELECT f_ostermkod, count(f_ostermkod) as db  "),
              QStringLiteral("  FROM  FjFej                                 "),
              QStringLiteral("  WHERE (f_ostermkod = :p1) AND (f_prn = :p2) "),
              QStringLiteral("  GROUP BY f_ostermkod                        ")},
             {{QStringLiteral("p1"), Value::text(code)},
              {QStringLiteral("p2"), Value::text(QStringLiteral("I"))}});
    return static_cast<int>(q.integer(QStringLiteral("db")));
}

// The mode is set on the run before TForm5 is built, since the entry screen takes its mode from
// there.
void TForm4::addProducer() {
    run().producerEntryMode = QStringLiteral("Új őstermelő");
    TForm5 entry(app(), this);
    connect(&entry, &TForm5::orderLineChanged, this, &TForm4::setOrderLine);
    openModal(entry);
}

// The mode is set before load, which fails in change mode with its own message; a failed load
// leaves the entry unshown.
void TForm4::changeProducer() {
    run().producerEntryMode = QStringLiteral("Őstermelő módositás");
    // Counted as before a change; a producer on printed tickets may still be changed.
    printedTicketCount();
    TForm5 entry(app(), this);
    connect(&entry, &TForm5::orderLineChanged, this, &TForm4::setOrderLine);
    if (!entry.load()) return;
    openModal(entry);
}

// The ID and code are read before the count check and before the deletion, while ZQ30 is still on
// the chosen row. When the register has fewer than two rows nothing is deleted.
void TForm4::deleteProducer() {
    Query& list = data().query("ZQ30");
    const std::int64_t id = list.integer(QStringLiteral("ID_OSTERMELO"));
    const QString code = list.text(QStringLiteral("O_KOD"));
    if (registerRowCount(data(), producerRegister) < 2) {
        ui().message(QStringLiteral("Az utolsó őstermelősor nem törölhető ki."));
    } else {
        const QString failed = QStringLiteral("Hiba41: östermelö DELETE törlésekor");
        // Starts as the failure text, so any exception other than the other-desk lock ends in
        // Hiba41 after being logged.
        QString told = failed;
        bool notice = false;
        try {
            switch (::deleteProducer(data(), id, code)) {
                case ProducerDeletion::Deleted:
                    told = QStringLiteral("Az őstermelő sor törlölve!");
                    break;
                case ProducerDeletion::OnPrintedTicket:
                    told = QStringLiteral(
                        "Az őstermelő már szerepel a nyomtatott felvásárlási jegyen !");
                    notice = true;
                    break;
                case ProducerDeletion::OnTicket:
                    told = QStringLiteral(
                        "Az őstermelő szerepel felvásárlási jegyen, ezért nem törölhető!");
                    notice = true;
                    break;
                case ProducerDeletion::Gone:
                    told = QStringLiteral(
                               "Hiba42: A(z) %1 kódú őstermelőt időközben egy másik gépen "
                               "törölték vagy módosították!")
                               .arg(code.trimmed());
                    break;
            }
        } catch (const DbError& e) {
            qWarning("%s: %s", qUtf8Printable(failed), qUtf8Printable(e.text()));
            if (heldByAnotherDesk(e))
                told = QStringLiteral(
                           "Hiba43: A(z) %1 kódú őstermelőn most egy másik gépen dolgoznak, "
                           "ezért nem törölhető. Próbálja újra később!")
                           .arg(code.trimmed());
        } catch (const std::exception& e) {
            qWarning("%s: %s", qUtf8Printable(failed), qUtf8Printable(errorText(e)));
        }
        // The two ticket refusals are shown as notices, every other outcome as a message.
        if (notice)
            ui().notice(told);
        else
            ui().message(told);
    }
    // Reloads after every attempt, including refusals, returning the list to name order on the
    // remembered producer.
    reload(app());
    setOrderLine(instructionLine);
}

// ZQ30 is reopened with all columns in name and birth-date order for the report; the list stays in
// that statement until the next reload.
void TForm4::print() {
    openCurrentBuyer(app());
    data().query("ZQ30").reopen(QStringLiteral("SELECT * FROM ostermelo ORDER BY o_Nev, o_Szido"));
    reportRequest(app(), ReportComponent::frNyomtat, QStringLiteral("FjLista2.frf"), true);
}

// When ZQ30 has no O_FELIR field, for example if the list could not be opened, the clipboard is
// emptied.
void TForm4::copyFelir() {
    const Query& list = data().query("ZQ30");
    ui().setClipboardText(list.hasField(QStringLiteral("O_FELIR"))
                              ? list.text(QStringLiteral("O_FELIR"))
                              : QString());
}

QString producerDisplayText(const Query& q, const QString& column) {
    if (!q.hasField(column)) return {};
    const QString text = q.text(column);
    // Compared without case because the labels are named in upper case. Only O_ERVKELT is blanked
    // this way; O_ERVKELT1 shows as stored.
    if (column.compare(QLatin1String("O_ERVKELT"), Qt::CaseInsensitive) == 0 &&
        text == QLatin1String("1900.01.01"))
        return {};
    return text;
}

// Every label is set from the column its object name gives, so a label for a column ZQ30 lacks
// shows as empty.
void TForm4::showDetails() {
    const Query& list = data().query("ZQ30");
    for (QLabel* value : m_details) value->setText(producerDisplayText(list, value->objectName()));
}
