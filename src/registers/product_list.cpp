/*
 * Builds the product list screen over the shared ZQ40 query. The screen has a grid and a navigator
 * on the left, an "Adatok" panel of read-only value labels on the right, and a row of buttons
 * below. The grid, the navigator and the labels all follow ZQ40's current row, and each move or
 * reopen refills the labels through showDetails. Clicking a sortable header title reopens ZQ40 in
 * another order and rewrites the order line. Adding or changing a product opens TForm7 modally,
 * and TForm7 reports a new order line back through orderLineChanged.
 */
#include "registers/product_list.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "registers/product_entry.h"
#include "registers/register_rows.h"
#include "ui/elided_label.h"
#include "ui/grid_binding.h"
#include "ui/navigator.h"
#include "ui/report_request.h"

namespace {
// Order line that goes with a name-ordered reopen, matching the ORDER BY of openProductList.
const QString nameOrderLine = QStringLiteral("Termék lista, \"Megnevezés\" szerint");

// Field, header title and width of each grid column; sortByTitle reads these titles back from the
// model, so the titles "Kód", "Megnevezés" and "ID" must stay equal to those in titleSorts.
const QList<GridColumn> gridColumns = {
    {"T_KOD", "Kód", 50},       {"T_MEGNEVEZES", "Megnevezés", 260},
    {"T_VTSZ", "VTSZ", 80},     {"T_EAR", "Eár", 80},
    {"T_MEGY", "M.egység", 70}, {"T_KOMPMERTEKE", "Komp.mértéke", 90},
    {"ID_TERMEK", "ID", 50},
};

// The titles that sort, with their statement's order and the order line they set.
struct TitleSort {
    const char* title;
    const char* orderBy;
    const char* orderLine;
};
// Only these three titles sort; a click on any other header, such as "VTSZ", matches none and
// leaves the list and order line as they are.
const TitleSort titleSorts[] = {
    {"Kód", "ORDER BY t_kod", "Termék lista, \"Kód\" szerint"},
    {"Megnevezés", "ORDER BY t_megnevezes", "Termék lista, \"Megnevezés\" szerint"},
    {"ID", "ORDER BY ID_Termek", "Termék lista a beviteli sorrend szerint"},
};

// One line of the "Adatok" panel: a caption and the columns shown after it.
struct DetailLine {
    const char* caption;
    QList<const char*> columns;
};
// Each column name becomes the objectName of its value label, which showDetails uses as the field
// to read; "Egységár:" shows price and unit side by side.
const DetailLine detailLines[] = {
    {"ID:", {"ID_TERMEK"}},
    {"Kód:", {"T_KOD"}},
    {"Megnevezés:", {"T_MEGNEVEZES"}},
    {"VTSZ:", {"T_VTSZ"}},
    {"Egységár:", {"T_EAR", "T_MEGY"}},
    {"Komp.mértéke:", {"T_KOMPMERTEKE"}},
};

// The statement goes in two parts, the second carrying the name order; the caller passes the table
// name.
void openProductList(Query& q, const QString& table) {
    q.reopen({QStringLiteral("SELECT * FROM %1           ").arg(table),
              QStringLiteral("         ORDER BY t_megnevezes ")});
}

// Auto-default is off, so a focused button does not become the one Enter presses.
QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TForm6::TForm6(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm6"), QStringLiteral("Termék"), parent) {
    // Grid, navigator and detail labels share this one query, so moving in any of them changes
    // what the others show.
    Query& list = data().query("ZQ40");
    auto* layout = new QVBoxLayout(this);
    m_orderLine = new QLabel(QStringLiteral("Lista sorrend: "), this);
    m_orderLine->setObjectName(QStringLiteral("orderLine"));
    layout->addWidget(m_orderLine);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gridZQ40"));
    m_grid->setToolTip(QStringLiteral(
        "Termék sorrend: klikk az \"kód\" , \"Megnevezés\" vagy \"ID\" oszlop fejlécre"));
    m_model = bindGrid(m_grid, list, gridColumns);
    left->addWidget(m_grid, 1);
    m_navigator = new Navigator(list, ui(), Navigator::Buttons::Moving, this);
    left->addWidget(m_navigator);
    middle->addLayout(left, 3);

    auto* details = new QGroupBox(QStringLiteral("Adatok"), this);
    details->setObjectName(QStringLiteral("Adatok"));
    auto* detailGrid = new QGridLayout(details);
    int row = 0;
    // One grid row per DetailLine: caption in column 0, its value labels in column 1, each
    // appended to m_details in table order.
    for (const DetailLine& line : detailLines) {
        detailGrid->addWidget(new QLabel(QString::fromUtf8(line.caption), details), row, 0);
        auto* values = new QHBoxLayout;
        for (const char* column : line.columns) {
            auto* value = new ElidedLabel(details);
            value->setObjectName(QString::fromLatin1(column));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            values->addWidget(value);
            m_details << value;
        }
        values->addStretch();
        detailGrid->addLayout(values, row++, 1);
    }
    // The stretch on the row after the last line keeps the lines packed at the top of the panel.
    detailGrid->setRowStretch(row, 1);
    middle->addWidget(details, 1);
    layout->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    auto* choose = makeButton(QStringLiteral("Kiválaszt"), this);
    auto* add = makeButton(QStringLiteral("Új"), this);
    auto* change = makeButton(QStringLiteral("Módosít"), this);
    auto* remove = makeButton(QStringLiteral("Töröl"), this);
    auto* print = makeButton(QStringLiteral("Nyomtatás"), this);
    auto* cancel = makeButton(QStringLiteral("Mégsem"), this);
    for (QPushButton* b : {choose, add, change, remove, print, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(1000, 560);

    // Choose and cancel both only close the screen; the caller takes whichever ZQ40 row is current
    // either way.
    onClick(choose, [this] { accept(); });
    onClick(cancel, [this] { reject(); });
    onClick(add, [this] { addProduct(); });
    onClick(change, [this] { changeProduct(); });
    onClick(remove, [this] { deleteProduct(); });
    onClick(print, [this] { this->print(); });
    QHeaderView* header = m_grid->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { guard(ui(), [this, section] { sortByTitle(section); }); });
    // currentChanged covers moves within the list and reset covers reopens; both refill the
    // labels.
    connect(&list, &Query::currentChanged, this, [this] { showDetails(); });
    connect(&list, &Query::reset, this, [this] { showDetails(); });

    // If the first open fails quietly, showDetails still runs and blanks every label whose column
    // the query lacks.
    guardQuietly([&list] { openProductList(list, QStringLiteral("Termek")); });
    showDetails();
}

// Works on the app's ZQ40 with no screen, so no order line is set here; only the located column
// differs from onShow.
void TForm6::reload(App& app, const QString& column) {
    Query& list = app.data().query("ZQ40");
    openProductList(list, QStringLiteral("termek"));
    list.locate(column, app.run().productNamePrefix, true, true);
}

QString TForm6::orderLine() const {
    return m_orderLine->text();
}
void TForm6::setOrderLine(const QString& text) {
    m_orderLine->setText(text);
}

// Each showing starts again in name order on the first product matching the prefix left in the run
// values; TForm10, for one, stores the typed name there before opening this list.
void TForm6::onShow() {
    Query& list = data().query("ZQ40");
    openProductList(list, QStringLiteral("Termek"));
    list.locate(QStringLiteral("T_MEGNEVEZES"), run().productNamePrefix, true, true);
    setOrderLine(nameOrderLine);
}

// Section to header title to TitleSort: a click on "Kód", for example, reopens ZQ40 with ORDER BY
// t_kod and shows "Termék lista, \"Kód\" szerint".
void TForm6::sortByTitle(int section) {
    const QString title = m_model->headerData(section, Qt::Horizontal).toString();
    for (const TitleSort& sort : titleSorts) {
        if (title != QString::fromUtf8(sort.title)) continue;
        data().query("ZQ40").reopen({QStringLiteral("SELECT *"), QStringLiteral("FROM termek"),
                                     QString::fromLatin1(sort.orderBy)});
        setOrderLine(QString::fromUtf8(sort.orderLine));
    }
}

// The mode reaches TForm7 only through the run values, so it is set before the entry is built.
void TForm6::addProduct() {
    run().productEntryMode = QStringLiteral("Új termék");
    TForm7 entry(app(), this);
    connect(&entry, &TForm7::orderLineChanged, this, &TForm6::setOrderLine);
    openModal(entry);
}

// load copies the current ZQ40 row; when it fails, it has already shown its message and the entry
// is not opened.
void TForm6::changeProduct() {
    run().productEntryMode = QStringLiteral("Termék módositás");
    TForm7 entry(app(), this);
    connect(&entry, &TForm7::orderLineChanged, this, &TForm6::setOrderLine);
    if (!entry.load()) return;
    openModal(entry);
}

void TForm6::deleteProduct() {
    // The ID comes from ZQ40's current row; counting and deleting run in productRegister's own
    // query (ZQ41), so ZQ40 stays put until the reopen below.
    const std::int64_t id = data().query("ZQ40").integer(QStringLiteral("ID_TERMEK"));
    // A count below 2 refuses the deletion, so the register never loses its last product.
    if (registerRowCount(data(), productRegister) < 2) {
        ui().message(QStringLiteral("Az utolsó terméksor nem törölhető ki."));
    } else {
        const QString failed = QStringLiteral("Hiba61: termék DELETE törlésekor");
        // guardQuietly gives false when the deletion throws; the deletion has then been rolled
        // back, and the Hiba61 text is shown instead of the success message.
        const bool deleted =
            guardQuietly(failed, [this, id] { deleteRegisterRow(data(), productRegister, id); });
        ui().message(deleted ? QStringLiteral("Az termék sor törlölve!") : failed);
    }
    // The list is reopened whatever happened, so a deleted row disappears and the position returns
    // to the name prefix.
    Query& list = data().query("ZQ40");
    openProductList(list, QStringLiteral("Termek"));
    list.locate(QStringLiteral("T_MEGNEVEZES"), run().productNamePrefix, true, true);
    setOrderLine(nameOrderLine);
}

void TForm6::print() {
    openCurrentBuyer(app());
    // ZQ40 is reopened over the whole table in name order before the report request, whatever
    // title sort the screen was showing.
    data().query("ZQ40").reopen(QStringLiteral("SELECT * FROM termek ORDER BY t_megnevezes"));
    reportRequest(app(), ReportComponent::frNyomtat, QStringLiteral("FjLista6.frf"), true);
}

void TForm6::showDetails() {
    const Query& list = data().query("ZQ40");
    // A column missing from the query, for example after a failed open, shows as empty text.
    for (QLabel* value : m_details) {
        const QString column = value->objectName();
        value->setText(list.hasField(column) ? list.text(column) : QString());
    }
}
