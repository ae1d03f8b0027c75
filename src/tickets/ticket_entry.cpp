/*
 * Builds and runs the ticket entry screen TForm9: header fields, amount displays, a grid of the
 * ticket's lines from ZQ20 and a tab showing the producer from ZQ31. In new mode onShow reserves a
 * document number and clears lines left under it. done gives that number back unless save issued
 * it. In change mode fill loads ZQ10 and keeps the loaded header, so later writes can find changes
 * made by another desk. Line changes go through TForm10 or a committed delete, after which the
 * views are reopened and recompute runs reloadSums before showAmounts. save runs its checks in
 * order, writes the header in one transaction through writeNew or writeChange, and reloads the
 * list TForm8.
 */
#include "tickets/ticket_entry.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "data/clock.h"
#include "data/value.h"
#include "registers/producer_list.h"
#include "registers/register_rows.h"
#include "tickets/entry_settings.h"
#include "tickets/line_entry.h"
#include "tickets/numbering.h"
#include "tickets/open_year.h"
#include "tickets/ticket_list.h"
#include "tickets/ticket_recheck.h"
#include "tickets/ticket_rows.h"
#include "ui/elided_label.h"
#include "ui/grid_binding.h"
#include "ui/navigator.h"
#include "ui/widgets.h"
#include "ui/write_transaction.h"
#include "validation/identifiers.h"

namespace {
// The screen is in new mode only when run().ticketEntryMode equals newModeText exactly; the two
// line texts go into run().lineEntryMode before a TForm10 opens.
const QString newModeText = QStringLiteral("Új felvásárlási jegy");
const QString lineAddMode = QStringLiteral("Új tételsor");
const QString lineChangeMode = QStringLiteral("Felvásárlási jegy módositás");
// Keys allowed in the percentage and deduction fields: digits and a decimal comma.
const char* const percentKeys = "0123456789,";

// Read in order by layoutHeader: each entry becomes a field on its own grid row, the producer row
// is put in just before F_KELT, and the transfer box goes beside F_FIZKELT; entries with readOnly
// set are left out of the Enter order.
const FieldSpec headerFields[] = {
    {"Sorszám", "F_BSZAM", 0, nullptr, nullptr, nullptr, true},
    {"Kiállítás ", "F_KELT", 0, "0123456789."},
    {"Felvásárlás", "F_FELVKELT", 0, "0123456789."},
    {"Összeg átvétel/átutalás ", "F_FIZKELT", 0, "0123456789.", nullptr,
     "Dupla klikkre (átutalás esetén) östermelönél megadott banki nappal növelve ha nincs megadva "
     "akkor 8 "
     "nappal."},
    {"Szja %", "F_SZJA", 0, "0123456789", "0"},
    {"Súlylevon.%", "S_LEVONSZAZ", 0, percentKeys, "0"},
    {"Tagi h.járul.%", "F_JARULSZAZ", 0, percentKeys, "0"},
    {"Levonás (Ft)", "F_LEVONAS", 0, percentKeys, "0"},
    {"Megjegyzés:", "F_MEGJ", 200},
};

// The optional fields and the settings that show them and give their start value.
struct OptionalField {
    // Object name of the QLineEdit in m_fields.
    const char* name;
    // Setting key under settings::form9; only the value "1" shows the field and its label.
    const char* visibleKey;
    // Setting key whose value becomes the visible field's text in new mode.
    const char* textKey;
};
const OptionalField optionalFields[] = {
    {"S_LEVONSZAZ", "Edit14Visible", "Edit14Text"},
    {"F_JARULSZAZ", "Edit15Visible", "Edit15Text"},
    {"F_LEVONAS", "Edit13Visible", "Edit13Text"},
};

// Read-only amount displays: name and label.
const std::pair<const char*, const char*> ticketDisplays[] = {{"far", "Felvásárlási ár"},
                                                              {"kfelar", "Komp.felár"},
                                                              {"var", "Vételár"},
                                                              {"fizetendo", "Fizetendö"}};
// Shown under the "Eddig mindösszesen" label; reloadSums fills them from producerLineSums for the
// chosen producer code, while the ticket displays come from this ticket's lines and showAmounts.
const std::pair<const char*, const char*> producerDisplays[] = {
    {"far1", "Felvásárlási ár"}, {"kfelar1", "Komp.felár"}, {"var1", "Vételár"}};

// The "őstermelő" tab: ZQ31 columns with their labels.
const std::pair<const char*, const char*> producerTab[] = {
    {"O_NEV", "Név:"},
    {"O_KOD", "Kód:"},
    {"ID_OSTERMELO", "ID:"},
    {"O_IRSZAM", "Irányítószám:"},
    {"O_HELYSEGNEV", "Helységnév:"},
    {"O_UTCA", "Utca:"},
    {"O_ADOAZON", "Adóazonosító jel:"},
    {"O_ADOSZAM", "Adószám:"},
    {"O_BANKSZLA", "Bankszámlaszám:"},
    {"O_FELIR", "FELIR azon.:"},
    {"O_CSGAZD1", "Családi gazd. nyilv. szám:"},
    {"O_IGSZAM1", "NÉBIH tev.azon.:"},
    {"O_ERVKELT", "Érvényesitve:"},
    {"O_ERVKELT1", "Érvényes:"},
    {"O_SZULNEV", "Születési név:"},
    {"O_SZIDO", "Születési idő:"},
    {"O_ANYJA", "Anyja neve:"},
};
// Beside the "Őstermelő" button.
const std::pair<const char*, const char*> producerSummary[] = {{"producerName", "O_NEV"},
                                                               {"producerPostcode", "O_IRSZAM"},
                                                               {"producerTown", "O_HELYSEGNEV"},
                                                               {"producerStreet", "O_UTCA"}};

// Only trailing whitespace goes, so checksPass treats a field of spaces as empty: "   " gives an
// empty string while " 5 " gives " 5".
QString trimmedRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}

// Amounts are rounded by roundHalfEven before the cast to qint64 and then formatted by
// groupedIntegerText, so the displays show whole numbers only.
QString groupedInteger(double v) {
    return groupedIntegerText(static_cast<qint64>(roundHalfEven(v)));
}

// True when parseNumber does not throw; on failure value keeps what it held, and showAmounts then
// resets the amounts instead of using it.
bool parsesAsNumber(const QString& text, double& value) {
    return guardQuietly([&] { value = parseNumber(text); });
}

// Only whether parseDate accepts the text matters; the parsed date is dropped.
bool isDate(const QString& text) {
    return guardQuietly([&] { parseDate(text); });
}
}  // namespace

// The form9 settings are read into run() before any widget exists; applyOptionalFields later reads
// them back through settings::value.
TForm9::TForm9(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm9"), QStringLiteral("Felvásárlási jegy bevitel"), parent) {
    settings::readForm9(run());

    // Widgets are made in focus order: the tab order follows their creation.
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs, 1);
    auto* page = new QWidget(tabs);
    auto* pageLayout = new QVBoxLayout(page);
    tabs->addTab(page, QStringLiteral("Felvásárlási jegy"));

    // Each layout step registers widgets by object name in m_fields, m_labels or m_displays; wire
    // runs last because it looks widgets up there and needs the buttons that both layoutLines and
    // layoutDialogButtons fill in.
    layoutHeader(page, pageLayout);
    addHiddenFields(page);
    layoutAmounts(page, pageLayout);
    EntryButtons buttons = layoutLines(page, pageLayout);
    layoutProducerTab(tabs);
    layoutDialogButtons(layout, buttons);
    wire(buttons);
    resize(900, 700);
}

void TForm9::layoutHeader(QWidget* page, QVBoxLayout* pageLayout) {
    auto* grid = new QGridLayout;
    pageLayout->addLayout(grid);
    int row = 0;
    QList<QWidget*> order;
    for (const FieldSpec& spec : headerFields) {
        const QString name = QString::fromLatin1(spec.name);
        // The producer row takes its own grid row before F_KELT, so row is advanced twice in that
        // pass.
        if (name == QLatin1String("F_KELT")) addProducerRow(page, grid, row++);
        QLineEdit* edit = addField(grid, row, 0, spec);
        m_fields.insert(name, edit);
        if (!spec.readOnly) order << edit;
        // The widget at column 0 of the field's row is kept as its label; qobject_cast gives null
        // when it is not a QLabel, and applyOptionalFields checks for that.
        if (auto* item = grid->itemAtPosition(row, 0))
            m_labels.insert(name, qobject_cast<QLabel*>(item->widget()));
        // The transfer box sits in column 2 of the payment date row and follows that field in the
        // Enter order.
        if (name == QLatin1String("F_FIZKELT")) {
            m_transfer = new QCheckBox(QStringLiteral("Átutalással"), page);
            m_transfer->setObjectName(QStringLiteral("F_UTAL"));
            m_transfer->setToolTip(
                QStringLiteral("Ha van bank szla száma akkor átutalással, de módosítható"));
            // Watched for focus leaving it, where eventFilter resets the payment date.
            m_transfer->installEventFilter(this);
            grid->addWidget(m_transfer, row, 2);
            order << m_transfer;
            edit->installEventFilter(this);  // double click: the transfer payment date
        }
        ++row;
    }
    // The switch starts checked; fill and statementClicked change it later, and enteredHeader
    // stores a single space when it is off.
    m_statementSwitch = new QCheckBox(QStringLiteral("Nyilatkozat:"), page);
    m_statementSwitch->setObjectName(QStringLiteral("statementSwitch"));
    m_statementSwitch->setChecked(true);
    grid->addWidget(m_statementSwitch, row, 0);
    QLineEdit* statement = new QLineEdit(page);
    statement->setObjectName(QStringLiteral("F_NYILATK"));
    statement->setAccessibleName(QStringLiteral("Nyilatkozat:"));
    statement->setMaxLength(250);
    statement->setToolTip(QStringLiteral("A nyilatkozat szövegén itt változtathat"));
    grid->addWidget(statement, row++, 1, 1, 3);
    m_fields.insert(statement->objectName(), statement);
    order << m_statementSwitch << statement;
    // Only the widgets collected in order go to enableEnterNavigation; fields with readOnly set
    // and the producer button are not among them.
    enableEnterNavigation(order);
}

// The "Őstermelő" button and the chosen producer's name and address beside it.
void TForm9::addProducerRow(QWidget* page, QGridLayout* grid, int row) {
    m_producerButton = new QPushButton(QStringLiteral("Őstermelő"), page);
    m_producerButton->setAutoDefault(false);
    // Its event filter tells a mouse click from a keyboard one; see eventFilter and wire.
    m_producerButton->installEventFilter(this);
    grid->addWidget(m_producerButton, row, 0);
    auto* summary = new QHBoxLayout;
    summary->addWidget(new QLabel(QStringLiteral("Őstermelő adatai:"), page));
    for (const auto& [display, column] : producerSummary) {
        auto* label = new ElidedLabel(page);
        label->setObjectName(QString::fromLatin1(display));
        // The column property names the ZQ31 column that showProducerDisplays writes into this
        // label.
        label->setProperty("column", QString::fromLatin1(column));
        summary->addWidget(label);
        m_displays.insert(label->objectName(), label);
    }
    summary->addStretch();
    grid->addLayout(summary, row, 1, 1, 3);
}

// Kept in m_fields so fill, producerCode and enteredHeader read and write them like the visible
// fields; they are never in the Enter order.
void TForm9::addHiddenFields(QWidget* page) {
    // Hidden: the header's ID (modify mode) and the chosen producer's code.
    for (const char* name : {"ID_FJFEJ", "F_OSTERMKOD"}) {
        auto* hidden = new QLineEdit(page);
        hidden->setObjectName(QString::fromLatin1(name));
        hidden->setReadOnly(true);
        hidden->setVisible(false);
        m_fields.insert(hidden->objectName(), hidden);
    }
}

void TForm9::layoutAmounts(QWidget* page, QVBoxLayout* pageLayout) {
    auto* amounts = new QGridLayout;
    pageLayout->addLayout(amounts);
    // Ticket displays take rows 0 and 1, the summary label row 2, the producer totals rows 3 and
    // 4.
    addAmountDisplays(page, amounts, 0, ticketDisplays);
    amounts->addWidget(new QLabel(QStringLiteral("Eddig mindösszesen: "), page), 2, 0);
    addAmountDisplays(page, amounts, 3, producerDisplays);
}

// Labels on `row`, and under each a read-only display named after it.
void TForm9::addAmountDisplays(QWidget* page, QGridLayout* amounts, int row,
                               std::span<const std::pair<const char*, const char*>> displays) {
    int column = 0;
    for (const auto& [name, label] : displays) {
        amounts->addWidget(new QLabel(QString::fromUtf8(label), page), row, column);
        auto* display = new QLineEdit(page);
        display->setObjectName(QString::fromLatin1(name));
        display->setReadOnly(true);
        display->setAlignment(Qt::AlignRight);
        amounts->addWidget(display, row + 1, column++);
        // Stored in m_fields under its name, which reloadSums and showAmounts use to set its text;
        // a second widget under the same name would replace it in the map.
        m_fields.insert(display->objectName(), display);
    }
}

TForm9::EntryButtons TForm9::layoutLines(QWidget* page, QVBoxLayout* pageLayout) {
    // The grid shows the ZQ20 query, so anything that reopens or moves ZQ20 changes what it shows.
    m_lineGrid = new QTableView(page);
    m_lineGrid->setObjectName(QStringLiteral("gridZQ20"));
    Query& lines = data().query("ZQ20");
    bindGrid(m_lineGrid, lines,
             {{"S_BSZAM", "Bszám", 70},
              {"S_TERMEKKOD", "Kód", 50},
              {"S_MEGNEVEZES", "Megnevezés", 160},
              {"S_BRUTTO", "Mennyiség", 70},
              {"S_MEGY", "M.egys.", 50},
              {"S_EAR", "Egységár", 70},
              {"S_FELVAR", "Felvásárl.ár", 80},
              {"S_KOMPMERTEKE", "Komp.%", 50},
              {"S_KOMPFELAR", "Komp.felár", 70},
              {"S_VETELAR", "Vételár", 80},
              {"S_SZJA", "szja %", 50},
              {"S_VTSZ", "VTSZ", 70},
              {"S_AKOD", "AKOD", 40},
              {"ID_FJSOR", "ID", 50}});
    pageLayout->addWidget(m_lineGrid, 1);
    auto* lineButtons = new QHBoxLayout;
    // The navigator only moves through ZQ20; adding, changing and deleting lines go through the
    // three buttons below.
    lineButtons->addWidget(new Navigator(lines, ui(), Navigator::Buttons::Moving, page));
    EntryButtons buttons;
    buttons.addLine = new QPushButton(QStringLiteral("Új"), page);
    buttons.changeLine = new QPushButton(QStringLiteral("Módosít"), page);
    buttons.deleteLine = new QPushButton(QStringLiteral("Töröl"), page);
    // With auto-default off, Enter used for moving between fields does not press one of these
    // buttons.
    for (QPushButton* b : {buttons.addLine, buttons.changeLine, buttons.deleteLine}) {
        b->setAutoDefault(false);
        lineButtons->addWidget(b);
    }
    lineButtons->addStretch();
    pageLayout->addLayout(lineButtons);
    return buttons;
}

void TForm9::layoutProducerTab(QTabWidget* tabs) {
    auto* producerPage = new QWidget(tabs);
    auto* producerForm = new QFormLayout(producerPage);
    for (const auto& [columnName, label] : producerTab) {
        auto* value = new ElidedLabel(producerPage);
        value->setObjectName(QString::fromLatin1(columnName));
        // Here the column property equals the object name; these labels go into m_displays with
        // the summary labels beside the producer button.
        value->setProperty("column", QString::fromLatin1(columnName));
        producerForm->addRow(QString::fromUtf8(label), value);
        m_displays.insert(value->objectName(), value);
    }
    tabs->addTab(producerPage, QStringLiteral("őstermelő"));
}

void TForm9::layoutDialogButtons(QVBoxLayout* layout, EntryButtons& buttons) {
    auto* row = new QHBoxLayout;
    buttons.ok = new QPushButton(QStringLiteral("OK"), this);
    buttons.cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    for (QPushButton* b : {buttons.ok, buttons.cancel}) b->setAutoDefault(false);
    row->addStretch();
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);
    layout->addLayout(row);
}

void TForm9::wire(const EntryButtons& buttons) {
    // The mouse flag is read and cleared before chooseProducer runs, so a later keyboard click
    // never sees a flag left by an earlier mouse click.
    onClick(m_producerButton, [this] {
        const bool mouse = m_producerMouse;
        m_producerMouse = false;
        chooseProducer(mouse);
    });
    // A click runs the full rule: checked sets the transfer payment date, unchecked copies the
    // purchase date. A change made by setChecked emits no click, only toggled, which recomputes
    // the payable amount.
    onClick(m_transfer, [this] { applyPaymentDateRule(false); });
    connect(m_transfer, &QCheckBox::toggled, this, [this] { showAmounts(); });
    onClick(m_statementSwitch, [this] { statementClicked(); });
    // Only these three fields feed ticketAmounts; each keystroke recomputes the payable amount
    // from the last loaded m_var without reloading the sums.
    for (const char* name : {"F_SZJA", "F_JARULSZAZ", "F_LEVONAS"}) {
        connect(m_fields.value(QString::fromLatin1(name)), &QLineEdit::textChanged, this,
                [this] { showAmounts(); });
    }
    onClick(buttons.addLine, [this] { addLine(); });
    onClick(buttons.changeLine, [this] { changeLine(); });
    onClick(buttons.deleteLine, [this] { deleteLine(); });
    onClick(buttons.ok, [this] { save(); });
    onClick(buttons.cancel, [this] { reject(); });

    // Any reopen or move of ZQ31 refreshes every producer label.
    Query& producer = data().query("ZQ31");
    connect(&producer, &Query::reset, this, [this] { showProducerDisplays(); });
    connect(&producer, &Query::currentChanged, this, [this] { showProducerDisplays(); });
}

void TForm9::showProducerDisplays() {
    const Query& q = data().query("ZQ31");
    for (QLabel* label : std::as_const(m_displays)) {
        const QString column = label->property("column").toString();
        label->setText(producerDisplayText(q, column));
    }
}

// Any other mode text, an empty one included, counts as changing a saved ticket.
bool TForm9::newMode() {
    return run().ticketEntryMode == newModeText;
}

QString TForm9::documentNumber() const {
    return m_fields.value("F_BSZAM")->text();
}
QString TForm9::producerCode() const {
    return m_fields.value("F_OSTERMKOD")->text();
}
QString TForm9::weightDeductionPercent() const {
    return m_fields.value("S_LEVONSZAZ")->text();
}

// Deletes lines under this number with IDs up to m_leftoverLinesUpTo and commits only when some
// went; any exception rolls back, a failing rollback is ignored, and false is returned. deleted
// can hold a count even when the commit then fails.
bool TForm9::deleteLeftoverLines(int& deleted) {
    const bool done = guardQuietly([&] {
        deleted = deleteOrphanLines(data(), documentNumber(), m_leftoverLinesUpTo);
        if (deleted > 0) data().commit();
    });
    if (!done) guardQuietly([this] { data().rollback(); });
    return done;
}

// Leftover lines still there when their deletion on opening failed are deleted again (only they:
// this entry's own lines are newer) before the lines are shown or counted, or a save would take
// another entry's lines into this ticket.
bool TForm9::dropLeftoverLines() {
    // True only when lines were deleted on this call, which tells callers the views must be
    // reopened; in change mode or with no ID bound recorded it does nothing.
    if (!newMode() || m_leftoverLinesUpTo <= 0) return false;
    int deleted = 0;
    return deleteLeftoverLines(deleted) && deleted > 0;
}

// The number field must be set before this, since both steps go by documentNumber().
void TForm9::openLines() {
    dropLeftoverLines();
    openTicketLines(data(), documentNumber());
}

void TForm9::openProducer() {
    openProducerByCode(data(), producerCode());
}

// Loads the current ZQ10 row into the fields; the number goes in first because openLines reads it
// from F_BSZAM.
void TForm9::fill() {
    const Query& ticket = data().query("ZQ10");
    const QString number = ticket.text("f_bszam");
    m_fields.value("F_BSZAM")->setText(number);
    openLines();
    m_fields.value("ID_FJFEJ")->setText(ticket.text("ID_FjFej"));
    // The ID and header values are the baseline that recheckHeader later compares the saved ticket
    // against.
    m_loadedId = ticket.integer("ID_FjFej");
    m_loadedHeader = ticketHeaderValues(ticket);
    m_fields.value("F_OSTERMKOD")->setText(ticket.text("f_ostermkod"));
    for (const char* column :
         {"F_KELT", "F_FELVKELT", "F_FIZKELT", "F_SZJA", "F_LEVONAS", "F_JARULSZAZ", "F_MEGJ"}) {
        m_fields.value(QString::fromLatin1(column))
            ->setText(ticket.text(QString::fromLatin1(column)));
    }
    const QString statement = ticket.text("f_nyilatk");
    m_fields.value("F_NYILATK")->setText(statement);
    // The weight deduction percent comes from ZQ20's current line, since the header row supplies
    // none; with no lines it is "0".
    const Query& lines = data().query("ZQ20");
    m_fields.value("S_LEVONSZAZ")
        ->setText(lines.isEmpty() ? QStringLiteral("0") : lines.text("s_levonszaz"));
    m_transfer->setChecked(ticket.text("f_utal") == QLatin1String("x"));
    // A statement shorter than 6 characters counts as none: the switch goes off and the field
    // shows the same single space statementClicked sets.
    m_statementSwitch->setChecked(statement.size() >= 6);
    if (!m_statementSwitch->isChecked()) m_fields.value("F_NYILATK")->setText(QStringLiteral(" "));

    // Recorded in run() before the producer is opened; refuseProducer records the producer code
    // again when a check fails.
    run().lastSavedTicketNumber = number;
    run().rememberedProducerCode = producerCode();
    openProducer();
    setWindowTitle(run().ticketEntryMode);
    recompute();
}

// Optional fields are applied on every show, before a number is reserved; a hidden one becomes "0"
// in either mode, a visible one keeps its loaded text in change mode.
void TForm9::onShow() {
    applyOptionalFields();
    if (newMode()) {
        QString number;
        // No number, or one another document already carries: no ticket, nothing deleted or
        // written; the screen closes after telling why.
        const auto closeUnopened = [this] {
            // Posted to the event loop, so the close happens after onShow returns; reject then
            // finds no held number and closes without asking.
            QMetaObject::invokeMethod(
                this, [this] { reject(); }, Qt::QueuedConnection);
        };
        try {
            number = reserveDocumentNumber(data(), run().buyerCode);
            // Held until save issues it or done gives it back.
            m_heldNumber = number;
        } catch (const NumberTakenError& e) {
            ui().message(e.text());
            closeUnopened();
            return;
        } catch (const std::exception& e) {
            ui().error(errorText(e));
            closeUnopened();
            return;
        }
        // A later failure (a number too long for the columns) is shown and the screen stays.
        startNewTicket(number);
    }
    recompute();
}

// accept and reject both reach done, so a reserved number that save did not issue is released
// here; save clears m_heldNumber first when a new ticket was written.
void TForm9::done(int result) {
    if (!m_heldNumber.isEmpty()) {
        releaseDocumentNumber(data(), run().buyerCode, m_heldNumber);
        m_heldNumber.clear();
    }
    Screen::done(result);
}

// The lines this new entry saved under its number while the ticket itself is not saved yet.
int TForm9::unsavedTicketLines() {
    // Zero in change mode and whenever no number is held, as after a failed reservation or a
    // successful save; otherwise unsavedLineCount counts with the leftover ID bound.
    if (!newMode() || m_heldNumber.isEmpty()) return 0;
    return unsavedLineCount(data(), documentNumber(), m_leftoverLinesUpTo);
}

void TForm9::reject() {
    int lines = 0;
    // An error while counting leaves lines at 0, so the screen then closes without asking.
    guardQuietly([&] { lines = unsavedTicketLines(); });
    // Answering No, the default, keeps the screen open with its lines.
    if (lines > 0 &&
        !ui().askDefaultNo(
            QStringLiteral("A jegy még nincs elmentve, a rögzített %1 tétel törlődik. Kilép?")
                .arg(lines)))
        return;
    Screen::reject();
}

void TForm9::applyOptionalFields() {
    for (const OptionalField& optional : optionalFields) {
        QLineEdit* edit = m_fields.value(QString::fromLatin1(optional.name));
        QLabel* label = m_labels.value(edit->objectName());
        const bool visible =
            settings::value(run(), settings::form9, QString::fromLatin1(optional.visibleKey)) ==
            QLatin1String("1");
        edit->setVisible(visible);
        if (label) label->setVisible(visible);
        // Forcing "0" into a hidden field keeps the empty checks in checksPass and the amount
        // parsing satisfied; a visible field gets the setting's text only for a new ticket, so a
        // loaded ticket keeps its value.
        if (!visible) {
            edit->setText(QStringLiteral("0"));
        } else if (newMode()) {
            edit->setText(
                settings::value(run(), settings::form9, QString::fromLatin1(optional.textKey)));
        }
    }
}

void TForm9::startNewTicket(const QString& number) {
    m_fields.value("F_BSZAM")->setText(number);

    // Lines left under this number by an entry that was cancelled: every line under it now.
    // Their deletion is committed at once, so no later rollback brings them back.
    const QString cleanupFailed =
        QStringLiteral("Hiba91: Fjsor DELETE törlése mert nem volt fejrésze ");
    int deleted = 0;
    // The bound is the highest line ID issued before this entry adds any, so later drops by
    // dropLeftoverLines never reach lines this entry writes. If reading it fails, no deletion is
    // tried, the bound stays as it was, and either failure only shows cleanupFailed while entry
    // goes on.
    if (!guardQuietly(cleanupFailed, [&] { m_leftoverLinesUpTo = highestLineIdIssued(data()); }) ||
        !deleteLeftoverLines(deleted))
        ui().message(cleanupFailed);

    // Opened after the cleanup, so the grid shows no leftover lines.
    openLines();
    // All three dates start as today's date, so the cash rule in checksPass holds until one of
    // them is changed.
    const QString today = dateText(clockNow().date());
    for (const char* date : {"F_KELT", "F_FELVKELT", "F_FIZKELT"})
        m_fields.value(QString::fromLatin1(date))->setText(today);
    // The producer view is reopened for the now empty code and the labels refresh from it.
    m_fields.value("F_OSTERMKOD")->clear();
    openProducer();
    run().rememberedProducerCode.clear();
    m_fields.value("F_NYILATK")->setText(run().defaultStatement);
}

// m_var is kept because showAmounts computes from it; the producer totals cover the chosen
// producer code through producerLineSums.
void TForm9::reloadSums() {
    const LineSums ticket = ticketLineSums(data(), documentNumber());
    m_far = ticket.purchasePrice;
    m_kfelar = ticket.compensation;
    m_var = ticket.price;
    m_fields.value("far")->setText(groupedInteger(m_far));
    m_fields.value("kfelar")->setText(groupedInteger(m_kfelar));
    m_fields.value("var")->setText(groupedInteger(m_var));

    const LineSums producer = producerLineSums(data(), producerCode());
    m_fields.value("far1")->setText(groupedInteger(producer.purchasePrice));
    m_fields.value("kfelar1")->setText(groupedInteger(producer.compensation));
    m_fields.value("var1")->setText(groupedInteger(producer.price));
}

void TForm9::showAmounts() {
    double szja = 0;
    double contribution = 0;
    double deduction = 0;
    // While a percentage is not a number the payable amount shows nothing; "OK" refuses it.
    m_amountsValid = parsesAsNumber(m_fields.value("F_SZJA")->text(), szja) &&
                     parsesAsNumber(m_fields.value("F_JARULSZAZ")->text(), contribution) &&
                     parsesAsNumber(m_fields.value("F_LEVONAS")->text(), deduction);
    RunValues& r = run();
    if (!m_amountsValid) {
        // Only the total is kept, so enteredHeader still has a total while run().payable is empty.
        m_amounts = TicketAmounts{};
        m_amounts.ticketTotal = m_var;
        r.ticketTotal = m_var;
        r.payable.clear();
        m_fields.value("fizetendo")->clear();
        return;
    }
    // The transfer flag is an input here, which is why toggling the box recomputes.
    m_amounts = ticketAmounts(m_var, szja, contribution, deduction, m_transfer->isChecked());
    r.ticketTotal = m_amounts.ticketTotal;
    r.szjaWithheld = m_amounts.szjaWithheld;
    r.memberContribution = m_amounts.memberContribution;
    r.deduction = m_amounts.deduction;
    // run().payable keeps the text form that enteredHeader stores; the display shows the rounded,
    // grouped number.
    r.payable = m_amounts.payableText();
    m_fields.value("fizetendo")->setText(groupedInteger(m_amounts.payable));
}

// reloadSums must run first: showAmounts works from the m_var it sets.
void TForm9::recompute() {
    reloadSums();
    showAmounts();
}

bool TForm9::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the release before the button handles it and emits clicked, so the flag is
    // ready when the click handler reads it; a release outside the button or a keyboard press
    // leaves it false.
    if (watched == m_producerButton && event->type() == QEvent::MouseButtonRelease) {
        // A release on the button clicks it: that click came from the mouse.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_producerMouse = m_producerButton->rect().contains(mouse->position().toPoint());
    } else if (watched == m_transfer && event->type() == QEvent::FocusOut) {
        // Leaving the box for another input; not a message box or another window taking over.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Other focus reasons apply the full rule, so unchecking the box and moving on makes the
        // payment date the purchase date.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guard(ui(), [this] { applyPaymentDateRule(false); });
    } else if (watched == m_fields.value("F_FIZKELT") &&
               event->type() == QEvent::MouseButtonDblClick) {
        // A double click only recomputes a transfer date; a cash payment date stays as typed.
        guard(ui(), [this] { applyPaymentDateRule(true); });
    }
    // The event is always passed on, never consumed.
    return Screen::eventFilter(watched, event);
}

// TForm4 is opened modally; afterwards the current ZQ30 row supplies the szja percent, the
// producer code and the transfer flag.
void TForm9::chooseProducer(bool withMouse) {
    TForm4 producers(app(), this);
    openModal(producers);
    const Query& chosen = data().query("ZQ30");
    m_fields.value("F_SZJA")->setText(chosen.text("o_szja"));
    m_fields.value("F_OSTERMKOD")->setText(chosen.text("o_kod"));
    // A trimmed bank account of at least 8 characters means transfer: "12345678" checks the box,
    // blanks uncheck it. setChecked emits no click, so the payment date follows only through the
    // call at the end.
    m_transfer->setChecked(chosen.text("o_Bankszla").trimmed().size() >= 8);
    openProducer();
    // The producer screen may leave ZQ20 closed; lines are reopened only then.
    if (!data().query("ZQ20").active()) openLines();
    recompute();
    // After a mouse pick only a transfer date is set; a cash date is left alone.
    if (withMouse) applyPaymentDateRule(true);
}

// With the box checked, the payment date is the purchase date plus O_FHAT days from the current
// ZQ31 row, or 8 days when that is 0 or ZQ31 has no fields: O_FHAT 15 gives 15 days, 0 gives 8.
// Unchecked, the full rule copies the purchase date text unchanged, which meets the equal-text
// cash check in checksPass; transferHalfOnly skips that copy.
void TForm9::applyPaymentDateRule(bool transferHalfOnly) {
    QLineEdit* payment = m_fields.value("F_FIZKELT");
    const QString purchase = m_fields.value("F_FELVKELT")->text();
    if (m_transfer->isChecked()) {
        const Query& producer = data().query("ZQ31");
        const qint64 fhat = producer.fieldCount() > 0 ? producer.integer("O_FHAT") : 0;
        const qint64 days = fhat != 0 ? fhat : 8;
        // parseDate throws on a purchase date it cannot read; the event paths run this rule inside
        // guard.
        payment->setText(dateText(parseDate(purchase).addDays(days)));
    } else if (!transferHalfOnly) {
        payment->setText(purchase);
    }
}

// Any typed statement is replaced: checked restores run().defaultStatement, unchecked leaves a
// single space.
void TForm9::statementClicked() {
    m_fields.value("F_NYILATK")
        ->setText(m_statementSwitch->isChecked() ? run().defaultStatement : QStringLiteral(" "));
}

void TForm9::addLine() {
    // The mode is set before TForm10 is built.
    run().lineEntryMode = lineAddMode;
    {
        // The block ends the dialog's life before the views are refreshed.
        TForm10 line(app(), this);
        openModal(line);
        lineEntryClosed(line);
    }
    refreshViews();
    recompute();
}

void TForm9::changeLine() {
    run().lineEntryMode = lineChangeMode;
    {
        TForm10 line(app(), this);
        // When fill fails the dialog is not opened; lineEntryClosed still runs and clears any
        // settled header.
        if (line.fill()) openModal(line);
        lineEntryClosed(line);
    }
    refreshViews();
    recompute();
}

// m_settledHeader comes from settleSavedAmounts during a line write; it becomes the recheck
// baseline only when the dialog was accepted, and is cleared either way so the header of a
// rolled-back write is never kept.
void TForm9::lineEntryClosed(const QDialog& line) {
    // The line entry closes accepted only after its write committed.
    if (line.result() == QDialog::Accepted && !m_settledHeader.isEmpty())
        m_loadedHeader = m_settledHeader;
    m_settledHeader.clear();
}

void TForm9::settleSavedAmounts() {
    // Only a change to a loaded ticket has saved amounts to update.
    if (newMode() || m_loadedHeader.isEmpty()) return;
    updateTicketAmounts(data(), m_loadedId);
    // The header as now saved is kept, so this entry's own write is not later taken for another
    // desk's change.
    m_settledHeader = savedTicketHeader(data(), m_loadedId);
}

TicketChange TForm9::recheckHeader() {
    // A new ticket has nothing saved another desk could touch; an entry not filled from a saved
    // ticket has nothing to compare.
    if (newMode() || m_loadedHeader.isEmpty()) return TicketChange::None;
    return recheckTicket(data(), m_loadedId, m_loadedHeader);
}

// Empty when the saved ticket is as loaded; otherwise a tagged message for the kind of change,
// used to refuse a write.
QString TForm9::changeRefusal() {
    const TicketChange change = recheckHeader();
    const char* tag = "";
    switch (change) {
        case TicketChange::None:
            return {};
        case TicketChange::Gone:
            tag = "Hiba90: ";
            break;
        case TicketChange::Printed:
            tag = "Hiba97: ";
            break;
        case TicketChange::Voided:
            tag = "Hiba98: ";
            break;
        case TicketChange::Changed:
            tag = "Hiba99: ";
            break;
    }
    return QString::fromLatin1(tag) + ticketChangeText(change, documentNumber());
}

void TForm9::deleteLine() {
    Query& lines = data().query("ZQ20");
    // The line ID is read from ZQ20's current row before the write starts.
    const qint64 id = lines.integer("ID_fjsor");
    // Committed at once with the saved ticket's amounts, or rolled back on a refusal or failure:
    // nothing is left waiting for the entry's "OK".
    const QString failed = QStringLiteral("Hiba92: Felvásárlási jegy tételsor DELETE törlésekor");
    const bool deleted = runWrite(app(), failed, [&] {
        // Checked inside the transaction, so the refusal throws and the whole write rolls back.
        const QString refused = changeRefusal();
        if (!refused.isEmpty()) throw WriteRefused(refused);
        deleteTicketLine(data(), id);
        // In change mode the saved ticket's amounts follow in the same transaction.
        settleSavedAmounts();
    });
    if (deleted) {
        // Only after a committed delete does the settled header become the baseline.
        if (!m_settledHeader.isEmpty()) m_loadedHeader = m_settledHeader;
        ui().message(QStringLiteral("Az tételsor törölve!"));
    }
    m_settledHeader.clear();
    // Lines are reopened whatever the outcome, then the cursor goes to the last line.
    openLines();
    data().query("ZQ20").last();
    refreshViews();
    recompute();
}

// After a line change: the line commit closed the views; the list behind this screen follows too,
// back on the last saved ticket.
void TForm9::refreshViews() {
    // dropLeftoverLines runs first on every call, and a deletion there also calls for reopening
    // the lines.
    if (dropLeftoverLines() || !data().query("ZQ20").active()) openLines();
    if (!data().query("ZQ31").active()) openProducer();
    TForm8::reload(app());
}

// Returns false so a check can end with return refuse(...).
bool TForm9::refuse(const QString& message, QWidget* focus) {
    ui().message(message);
    ui().focus(focus);
    return false;
}

bool TForm9::refuseProducer(const QString& message) {
    // The code is recorded in run() before focus goes to the producer button.
    run().rememberedProducerCode = producerCode();
    return refuse(message, m_producerButton);
}

bool TForm9::checksPass() {
    // A field of only spaces counts as empty.
    const auto empty = [this](const char* name) {
        return trimmedRight(m_fields.value(QString::fromLatin1(name))->text()).isEmpty();
    };
    const auto field = [this](const char* name) {
        return m_fields.value(QString::fromLatin1(name));
    };
    // Checks run in a fixed order and stop at the first failure, with focus on the field at fault:
    // empty fields, producer, date formats, the cash date rule, line count, producer identifiers.
    if (empty("F_KELT"))
        return refuse(QStringLiteral("Nincs megadva a kiállítás dátuma!"), field("F_KELT"));
    if (empty("F_FELVKELT"))
        return refuse(QStringLiteral("Nincs megadva a felvásárlás dátuma!"), field("F_FELVKELT"));
    if (empty("F_FIZKELT"))
        return refuse(QStringLiteral("Nincs megadva a átvétel dátum!"), field("F_FIZKELT"));
    if (empty("F_SZJA")) return refuse(QStringLiteral("Nincs megadva az szja!"), field("F_SZJA"));
    if (producerCode().isEmpty())
        return refuse(QStringLiteral("Nincs kiválasztva őstermelő!"), m_producerButton);
    if (empty("F_LEVONAS"))
        return refuse(QStringLiteral("Nincs megadva vagy nem nulla a levonás!"),
                      field("F_LEVONAS"));
    if (empty("S_LEVONSZAZ"))
        return refuse(QStringLiteral("Nincs megadva súlylevonás % -a vagy nem nulla!"),
                      field("S_LEVONSZAZ"));
    if (empty("F_JARULSZAZ"))
        return refuse(QStringLiteral("Nincs megadva tagok hozzájárulása % -a vagy nem nulla!"),
                      field("F_JARULSZAZ"));
    if (!isDate(field("F_KELT")->text()))
        return refuse(QStringLiteral("Hibás a kiállítás dátuma!"), field("F_KELT"));
    if (!isDate(field("F_FELVKELT")->text()))
        return refuse(QStringLiteral("Hibás a felvásárlás dátuma!"), field("F_FELVKELT"));
    if (!isDate(field("F_FIZKELT")->text()))
        return refuse(QStringLiteral("Hibás az átvétel/utalás dátuma!"), field("F_FIZKELT"));
    // The texts are compared, so the same day written differently is refused for a cash payment.
    if (!m_transfer->isChecked() && field("F_FELVKELT")->text() != field("F_FIZKELT")->text()) {
        return refuse(
            QStringLiteral("Kp. fizetés: a felvásárlás és az összeg átvétel dátum nem azonos!"),
            field("F_FIZKELT"));
    }

    // Leftover lines are dropped before counting, so they cannot make a ticket without its own
    // lines pass.
    dropLeftoverLines();
    if (ticketLineCount(data(), documentNumber()) == 0)
        return refuse(QStringLiteral("Nincs a felvásárlási jegynek tételsora!"), m_producerButton);

    if (!data().query("ZQ31").active()) openProducer();  // a commit elsewhere closes it
    const Query& producer = data().query("ZQ31");
    const QString felirText = producer.text("o_felir");
    const QString ocsgText = producer.text("o_csgazd1");
    // At least one of o_felir, o_csgazd1 and o_igszam1 must be filled.
    if (felirText.trimmed().isEmpty() && ocsgText.trimmed().isEmpty() &&
        producer.text("o_igszam1").trimmed().isEmpty()) {
        return refuseProducer(QStringLiteral("FELIR, OCSG és NÉBIH egyik sem kitöltött!"));
    }
    if (!felirText.trimmed().isEmpty()) {
        // Lengths count the untrimmed text, spaces included; felir and ocsg must then return "0".
        if (felirText.size() != 9)
            return refuseProducer(QStringLiteral("Nem 9 hosszú FELIR szám!"));
        if (felir(felirText) != QLatin1String("0"))
            return refuseProducer(QStringLiteral("Hibás FELIR szám!"));
    }
    if (!ocsgText.trimmed().isEmpty()) {
        if (ocsgText.size() != 13)
            return refuseProducer(QStringLiteral("Nem 13 hosszú OCSG szám!"));
        if (ocsg(ocsgText) != QLatin1String("0"))
            return refuseProducer(QStringLiteral("Hibás OCSG szám!"));
    }
    return true;
}

void TForm9::save() {
    // Each step stops the save on failure, in this order: storable texts, checksPass, numeric
    // fields, then the open year of the purchase date, which checksPass has already found to
    // parse.
    if (!textsStorable()) return;
    if (!checksPass()) return;
    if (!numbersValid(
            {field("F_SZJA"), field("S_LEVONSZAZ"), field("F_JARULSZAZ"), field("F_LEVONAS")}))
        return;
    if (!documentDateFitsOpenYear(ui(), run(), parseDate(field("F_FELVKELT")->text()))) {
        ui().focus(field("F_FELVKELT"));
        return;
    }
    const bool written = newMode() ? writeNew() : writeChange();
    // The list is reloaded whether or not the write succeeded.
    TForm8::reload(app());
    if (written) {
        if (newMode()) m_heldNumber.clear();  // issued: nothing to give back
        accept();
        return;
    }
    // A failed write keeps the screen open with everything typed; the rollback closed what the
    // screen shows.
    openLines();
    openProducer();
    recompute();
}

TicketHeader TForm9::enteredHeader() {
    const auto text = [this](const char* name) {
        return m_fields.value(QString::fromLatin1(name))->text();
    };
    TicketHeader header;
    header.id = text("ID_FJFEJ");
    header.number = documentNumber();
    header.buyerCode = run().buyerCode;
    header.producerCode = producerCode();
    header.issued = text("F_KELT");
    header.szja = text("F_SZJA");
    header.note = text("F_MEGJ");
    header.purchased = text("F_FELVKELT");
    header.paid = text("F_FIZKELT");
    // Transfer is stored as "x" or a space; the statement is a single space when the switch is
    // off, whatever the field holds.
    header.transfer = m_transfer->isChecked() ? QStringLiteral("x") : QStringLiteral(" ");
    header.statement = m_statementSwitch->isChecked() ? text("F_NYILATK") : QStringLiteral(" ");
    header.deduction = text("F_LEVONAS");
    header.contribution = text("F_JARULSZAZ");
    header.payable = run().payable;  // the display groups its digits
    // m_amounts.ticketTotal holds m_var even while the percentages are not numbers.
    header.total = m_amounts.ticketTotal;
    return header;
}

// One transaction holds the locked number claim, the producer check and the header insert;
// runWrite rolls it all back on a refusal or failure.
bool TForm9::writeNew() {
    const QString number = documentNumber();
    return runWrite(
        app(), QStringLiteral("Hiba96: az INSERT vagy UPDATE közben a fjegy fejben!"),
        QStringLiteral("Hiba94: Újban, INSERT a Fjfejben "), [&] {
            // The numbering row is read again, locked, inside this transaction.
            claimDocumentNumber(data(), run().buyerCode, number);
            refuseIfProducerGone();
            insertTicketHeader(data(), enteredHeader());
            run().lastSavedTicketNumber = number;
            // The ticket stands even when the numbering row cannot follow it.
            const QString numberingFailed = QStringLiteral("Hiba93: Új UPDATE Sorszam -ba ");
            // A numbering failure is caught and shown, so the transaction goes on with the header
            // written.
            if (!guardQuietly(numberingFailed,
                              [&] { advanceNumbering(data(), run().buyerCode, number); }))
                ui().message(numberingFailed);
        });
}

// The recheck and the producer lock run inside the write, so a change by another desk or a deleted
// producer refuses it before the update.
bool TForm9::writeChange() {
    return runWrite(app(), QStringLiteral("Hiba96: az INSERT vagy UPDATE közben a fjegy fejben!"),
                    QStringLiteral("Hiba95: Módositás, UPDATE a Fjegy fejben "), [&] {
                        const QString refused = changeRefusal();
                        if (!refused.isEmpty()) throw WriteRefused(refused);
                        refuseIfProducerGone();
                        updateTicketHeader(data(), enteredHeader());
                        run().lastSavedTicketNumber = documentNumber();
                    });
}

// Throwing WriteRefused makes the enclosing runWrite roll back; the message shows the trimmed
// producer code.
void TForm9::refuseIfProducerGone() {
    if (!lockProducer(data(), producerCode()))
        throw WriteRefused(QStringLiteral("Hiba910: A(z) %1 kódú őstermelőt időközben törölték!")
                               .arg(producerCode().trimmed()));
}
