/*
 * Product entry "Termék": line-edit inputs built from productFields, for a new product or a change
 * of the current ZQ40 row depending on the run's productEntryMode. In new mode a code is proposed
 * on show; in change mode load copies the row in first. Saving runs storable-text, required-field,
 * code-uniqueness (new only) and number checks in that order, writes through ZQ41 inside runWrite,
 * then always reloads the product list and emits the order line. The screen closes only after a
 * successful write.
 */
#include "registers/product_entry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/errors.h"
#include "registers/product_list.h"
#include "registers/register_codes.h"
#include "registers/register_rows.h"
#include "ui/widgets.h"
#include "ui/write_transaction.h"

namespace {
// Characters allowed in amount inputs, with a decimal comma.
const char* const amount = "0123456789,";

// One input per entry, in form and Enter order. ID_TERMEK's row is the key the UPDATE uses;
// T_BIZONYLAT is hidden in the constructor.
const FieldSpec productFields[] = {
    {"ID", "ID_TERMEK", 0, nullptr, nullptr, nullptr, true},
    {"Kód", "T_KOD", 0, "0123456789"},
    {"Megnevezés", "T_MEGNEVEZES", 75},
    {"VTSZ", "T_VTSZ", 10},
    {"Egységár", "T_EAR", 0, amount, "0"},
    {"Menny.egység", "T_MEGY", 10},
    {"Komp.mértéke", "T_KOMPMERTEKE", 0, amount, "12,00"},
    {"Tételszám", "T_BIZONYLAT", 10, amount},
};

// An input holding only spaces counts as empty.
bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}
}  // namespace

TForm7::TForm7(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm7"), QStringLiteral("Termék"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    QList<QWidget*> order;
    for (const FieldSpec& spec : productFields) {
        QLineEdit* edit = addField(form, spec);
        // field() looks inputs up by column name, so each input's object name must be its column;
        // load also uses these keys as ZQ40 field names.
        m_fields.insert(edit->objectName(), edit);
        order << edit;
    }
    // The item number is kept with the product but not shown.
    form->setRowVisible(field(QStringLiteral("T_BIZONYLAT")), false);
    enableEnterNavigation(order);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setMinimumWidth(380);
    onClick(ok, [this] { save(); });
    onClick(cancel, [this] { reject(); });
}

// Any mode text other than the change text, an empty one included, means a new product.
bool TForm7::newMode() {
    return run().productEntryMode != QStringLiteral("Termék módositás");
}

void TForm7::onShow() {
    if (newMode()) proposeCode();
}

void TForm7::proposeCode() {
    field(QStringLiteral("T_KOD"))
        ->setText(
            proposedCode(data().query("ZQ41"), QStringLiteral("termek"), QStringLiteral("t_kod")));
}

// Copies every input from the current ZQ40 row, the hidden T_BIZONYLAT and the ID included, and
// titles the window with the mode. On failure the message is shown and false returned.
bool TForm7::load() {
    const QString failed =
        QStringLiteral("Hiba71 az őstermelő módosítás Edit-ben való megjelenitésekor!");
    const bool loaded = guardQuietly(failed, [this] {
        setWindowTitle(run().productEntryMode);
        const Query& q = data().query("ZQ40");
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            it.value()->setText(q.text(it.key()));
        }
    });
    if (!loaded) ui().message(failed);
    return loaded;
}

bool TForm7::refuse(const QString& message, QWidget* input) {
    ui().message(message);
    ui().focus(input);
    return false;
}

// Checked in this order; the first blank input is reported and focused. VTSZ and the item number
// may stay empty.
bool TForm7::validate() {
    const std::pair<const char*, const char*> required[] = {
        {"T_KOD", "Nincs megadva a kód!"},
        {"T_MEGNEVEZES", "Nincs megadva a megnevezés!"},
        {"T_EAR", "Nincs megadva a mennyiség!"},
        {"T_MEGY", "Nincs megadva a mennyiség egység!"},
        {"T_KOMPMERTEKE", "Nincs megadva a komp.mérték!"},
    };
    for (const auto& [column, message] : required) {
        QLineEdit* input = field(QString::fromLatin1(column));
        if (blank(input->text())) return refuse(QString::fromUtf8(message), input);
    }
    return true;
}

bool TForm7::codeTaken() {
    // Codes of different lengths can make the proposal repeat an existing code; two products
    // under one code would be mixed on every ticket line.
    return registerCodeTaken(data(), productRegister, field(QStringLiteral("T_KOD"))->text());
}

// ZQ41 is closed and its SQL cleared first because the same query also serves the code proposal.
// p0, the ID from the form, is bound only for UPDATE; the two amounts are bound as numbers from
// their comma text, which save has checked before.
void TForm7::writeRow(bool insert) {
    Query& q = data().query("ZQ41");
    q.close();
    q.clearSql();
    if (insert) {
        q.addSql(
            QStringLiteral("INSERT INTO termek ( t_kod, t_megnevezes, t_VTSZ, t_Ear, t_megy, "
                           "t_Kompmerteke, t_bizonylat ) "));
        q.addSql(QStringLiteral("VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7)"));
    } else {
        for (const char* line :
             {"UPDATE termek", "SET t_kod = :p1,", "t_megnevezes = :p2,", "t_VTSZ = :p3,",
              "t_Ear = :p4,", "t_megy = :p5,", "t_Kompmerteke = :p6,", "t_bizonylat = :p7",
              "WHERE ID_termek = :p0"}) {
            q.addSql(QString::fromLatin1(line));
        }
        q.bindText(QStringLiteral("p0"), field(QStringLiteral("ID_TERMEK"))->text());
    }
    q.bindText(QStringLiteral("p1"), field(QStringLiteral("T_KOD"))->text());
    q.bindText(QStringLiteral("p2"), field(QStringLiteral("T_MEGNEVEZES"))->text());
    q.bindText(QStringLiteral("p3"), field(QStringLiteral("T_VTSZ"))->text());
    q.bindNumber(QStringLiteral("p4"), field(QStringLiteral("T_EAR"))->text());
    q.bindText(QStringLiteral("p5"), field(QStringLiteral("T_MEGY"))->text());
    q.bindNumber(QStringLiteral("p6"), field(QStringLiteral("T_KOMPMERTEKE"))->text());
    q.bindText(QStringLiteral("p7"), field(QStringLiteral("T_BIZONYLAT"))->text());
    q.execSql();
}

void TForm7::save() {
    if (!textsStorable() || !validate()) return;
    const bool insert = newMode();
    // The code is checked only for a new product; a change may keep or reuse a code.
    if (insert && codeTaken()) {
        refuse(QStringLiteral("A(z) \"%1\" kódú termék már létezik, az új termék nem rögzíthető!")
                   .arg(field(QStringLiteral("T_KOD"))->text()),
               field(QStringLiteral("T_KOD")));
        return;
    }
    if (!numbersValid({field(QStringLiteral("T_EAR")), field(QStringLiteral("T_KOMPMERTEKE"))}))
        return;
    const bool written =
        runWrite(app(), QStringLiteral("Hiba74: az append vagy edit közben a termékben!"),
                 insert ? QStringLiteral("Hiba72: Újban, INSERT  a termékben ")
                        : QStringLiteral("Hiba73: Módositásban, UPDATE a termékben "),
                 [this, insert] {
                     writeRow(insert);
                     // Set inside the write, so the remembered prefix changes only when the row is
                     // written.
                     run().productNamePrefix = field(QStringLiteral("T_KOD"))->text();
                 });
    // Reloaded and announced even after a failed write, so the product list reflects what the
    // database holds.
    TForm6::reload(app(), QStringLiteral("T_KOD"));
    Q_EMIT orderLineChanged(QStringLiteral("Termék lista, \"Megnevezés\" szerint"));
    if (written) accept();  // a failed write keeps the screen open with what was typed
}
