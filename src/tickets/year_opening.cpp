/*
 * Builds the year-opening screen with two tabs: a start-number tab and a read-only settings tab.
 * onShow refreshes both tabs each time the screen shows. It fills every settings field from the
 * file and key stored on that field. It shows the buyer's current number, and shows the new-number
 * field and save button only while the buyer has no ticket in Fjfej. save checks the typed start
 * and then decides between insert and update. It then writes in one transaction under the
 * numbering row's lock, checking the no-ticket rule again there. The screen closes only after that
 * write succeeds.
 */
#include "tickets/year_opening.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tickets/entry_settings.h"
#include "tickets/numbering.h"
#include "ui/widgets.h"
#include "ui/write_transaction.h"

namespace {
// Shown as labels under the number fields, one label per line, in this order.
const char* const informationLines[] = {
    "Nyolc  hosszú legyen a  számsor",
    "Csak számot tartalmazhat.",
    "Több átvevő  esetén a bizonylatszám eltérő legyen.",
    "Egy átvevő több gépen esetén is eltérő legyen a sorszám.",
    "Az utolsó (8. karakter) nulla akkor a kezdő bizonylatszám 1-es lesz. ",
    "Figyelmeztetés: Nullával nem kezdödhet!",
};

// One row of the "Beállítás" tab: label, visibility key and value key with their files.
struct SettingRow {
    const char* label;
    const char* visibleKey;  // nullptr: no visibility column
    const char* valueKey;    // nullptr: no value column
    // Picks the settings file for both of the row's fields: settings::form10 when true, else
    // settings::form9.
    bool form10;
};
// Each entry becomes one grid row, from row 2 down. A null key leaves its column empty, so the
// compensation row has only a column 2 field and the document row only a column 1 field.
const SettingRow settingRows[] = {
    {"Súly százalék levonás százalék", "Edit14Visible", "Edit14Text", false},
    {"Tagi hozzájárulás százalék", "Edit15Visible", "Edit15Text", false},
    {"Levonás Ft-ban", "Edit13Visible", "Edit13Text", false},
    {"Kompenzáció százalék (7/12%)", nullptr, "Edit8Text", true},
    {"Bizonylat", "Edit10Visible", nullptr, true},
};

}  // namespace

TForm38::TForm38(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm38"), QStringLiteral("Évnyitás"), parent) {
    settings::readForm9(run());
    settings::readForm10(run());

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);

    auto* numberPage = new QWidget(m_tabs);
    auto* numberLayout = new QVBoxLayout(numberPage);
    numberLayout->addWidget(new QLabel(
        QStringLiteral("Bizonylat sorszám beállítása pl.: 20240000 vagy 24000000"), numberPage));
    auto* form = new QGridLayout;
    numberLayout->addLayout(form);
    m_current = addField(form, 0, 0,
                         {"Jelenlegi sorszam:", "A_FJBSZAM", 0, nullptr, nullptr, nullptr, true});
    m_newNumber = addField(form, 1, 0, {"Új sorszam:", "newNumber", 0, "0123456789"});
    // Hidden until onShow finds no ticket for the buyer.
    m_newNumber->setVisible(false);
    m_newNumber->installEventFilter(this);  // Enter is swallowed
    for (const char* line : informationLines)
        numberLayout->addWidget(new QLabel(QString::fromUtf8(line), numberPage));
    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Letárol"), numberPage);
    m_close = new QPushButton(QStringLiteral("Bezárás"), numberPage);
    // With autoDefault off, a focused button does not become the dialog's default, so Enter does
    // not press Save or Close.
    for (QPushButton* b : {m_save, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Shown only by onShow, under the same condition as the new-number field.
    m_save->setVisible(false);
    buttons->addStretch();
    numberLayout->addLayout(buttons);
    numberLayout->addStretch();
    m_tabs->addTab(numberPage, QStringLiteral("Biz.sorszám"));

    auto* settingsPage = new QWidget(m_tabs);
    auto* grid = new QGridLayout(settingsPage);
    grid->addWidget(new QLabel(QStringLiteral("Nem látható=0"), settingsPage), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Látható=1"), settingsPage), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Értéke vagy nulla"), settingsPage), 1, 2);
    int row = 2;
    for (const SettingRow& r : settingRows) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), settingsPage), row, 0);
        int column = 1;
        // The visibility key always lands in column 1 and the value key in column 2, because the
        // column advances even when a key is null.
        for (const char* key : {r.visibleKey, r.valueKey}) {
            if (key) {
                auto* field = new QLineEdit(settingsPage);
                // The object name and the settingsFile property are all onShow uses to read the
                // value, so each field must carry both.
                field->setObjectName(QString::fromLatin1(key));
                field->setProperty("settingsFile", r.form10 ? settings::form10 : settings::form9);
                field->setReadOnly(true);
                grid->addWidget(field, row, column);
                m_settingFields << field;
            }
            ++column;
        }
        ++row;
    }
    // The stretch below the last row keeps the rows at the top of the page.
    grid->setRowStretch(row, 1);
    m_tabs->addTab(settingsPage, QStringLiteral("Beállítás"));

    onClick(m_save, [this] { save(); });
    onClick(m_close, [this] { reject(); });
}

// Enter and Return pressed in the new-number field are consumed here. Every other event goes on to
// Screen.
bool TForm38::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_newNumber && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return Screen::eventFilter(watched, event);
}

void TForm38::onShow() {
    // Values are read again on each showing, so a change made in another screen appears here.
    for (QLineEdit* field : m_settingFields) {
        field->setText(settings::value(run(), field->property("settingsFile").toString(),
                                       field->objectName()));
    }
    Query& count = data().query("ZQ11");
    count.reopen(
        QStringLiteral(
            "SELECT f_akod, count(f_akod) AS sdb FROM Fjfej WHERE f_akod = :p1 GROUP BY f_akod"),
        {{"p1", Value::text(run().buyerCode)}});
    // Any ticket under the buyer's code locks the screen against a new start number.
    const bool locked = count.integer("sdb") > 0;

    // The current number is shown in both states: a locked screen still tells it.
    Query& numbering = data().query("ZQ50");
    numbering.reopen(QStringLiteral("SELECT a_fjbszam FROM Sorszam WHERE a_akod = :p1"),
                     {{"p1", Value::text(run().buyerCode)}});
    m_current->setText(numbering.text("A_FJBSZAM"));

    m_save->setVisible(!locked);
    m_newNumber->setVisible(!locked);
    if (locked) ui().message(QStringLiteral("Már készült felvásárlási jegy! Nem módositható."));
}

// Shows the message and puts focus back on the new-number field. The false result lets a caller
// return it directly; save ignores it.
bool TForm38::refuse(const QString& message) {
    ui().message(message);
    ui().focus(m_newNumber);
    return false;
}

void TForm38::save() {
    if (!textsStorable()) return;
    const QString text = m_newNumber->text();
    // A non-empty refusal text means the typed start is not accepted, and that text is shown as
    // is.
    if (const QString refusal = startNumberRefusal(text); !refusal.isEmpty()) {
        refuse(refusal);
        return;
    }

    // The first number this start gives must not be another buyer's document number.
    const QString first = numberAfter(text);
    // The first number is checked against other buyers' documents, with the current buyer passed
    // to numberHolder as well.
    if (const auto holder = numberHolder(data(), first, run().buyerCode)) {
        refuse(numberTakenText(first, *holder) + QStringLiteral(" Más kezdő sorszámot adjon meg!"));
        return;
    }

    Query& count = data().query("ZQ11");
    count.reopen(
        QStringLiteral(
            "SELECT a_akod, count(a_akod) AS db FROM sorszam WHERE a_akod = :p1 GROUP BY a_akod"),
        {{"p1", Value::text(run().buyerCode)}});
    // Insert when the buyer has no Sorszam row yet, otherwise update the existing one. The error
    // text given to runWrite follows the same choice.
    const bool insert = count.integer("db") == 0;

    // Committed at once: on a server the numbering row stays locked until the commit, and every
    // other desk's new ticket or voiding of this buyer would fail meanwhile.
    const bool written = runWrite(
        app(),
        insert ? QStringLiteral("Hiba382: Letároláskor az INSERT Sorszam -ba ")
               : QStringLiteral("Hiba381: Letároláskor az UPDATE Sorszam -ba "),
        [&] {
            // Under the numbering row's lock no desk can issue a number of the old series, and a
            // ticket another desk saved since this screen opened is seen.
            lockNumberingRow(data(), run().buyerCode);
            // The ticket count is repeated inside the transaction, because a ticket saved since
            // onShow would otherwise be missed.
            Query& tickets = data().query("ZQ11");
            tickets.reopen(QStringLiteral("SELECT count(*) AS sdb FROM Fjfej WHERE f_akod = :p1"),
                           {{"p1", Value::text(run().buyerCode)}});
            // Throwing WriteRefused leaves the lambda before the Sorszam write, so neither the
            // number nor the freed numbers change.
            if (tickets.integer("sdb") > 0) {
                throw WriteRefused(QStringLiteral(
                    "Hiba383: Időközben felvásárlási jegy készült! A sorszám nem módositható."));
            }
            // The start is stored as the text typed, bound as p1, with the buyer code as p2 for
            // both statements.
            data().query("ZQ50").reexecute(
                insert ? QStringLiteral(
                             "INSERT INTO sorszam ( a_FjBszam, a_akod ) VALUES ( :p1, :p2 )")
                       : QStringLiteral("UPDATE Sorszam SET a_FjBszam = :p1 WHERE a_akod = :p2"),
                {{"p1", Value::text(text)}, {"p2", Value::text(run().buyerCode)}});
            // Numbers given back belong to the old series.
            dropFreedNumbers(data(), run().buyerCode);
        });
    // On a failed or refused write the screen stays open with the typed start kept.
    if (written) accept();
}
