/*
 * Builds the ticket line entry screen, which adds or changes one line of the ticket open in TForm9
 * and writes it to Fjsor. When the parent is a TForm9, the m_ticket callbacks reach that ticket's
 * number, producer code, weight deduction, header recheck and amount settlement; otherwise each
 * stays empty and is skipped. In change mode fill copies the current ZQ20 line in and remembers
 * it. The "Termék" button takes a product from the product list. save checks the inputs, writes
 * the line and the ticket's amounts in one transaction, and then reopens the ticket's lines on
 * that line.
 */
#include "tickets/line_entry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/value.h"
#include "registers/product_list.h"
#include "tickets/entry_settings.h"
#include "tickets/ticket_entry.h"
#include "tickets/ticket_rows.h"
#include "ui/widgets.h"
#include "ui/write_transaction.h"

namespace {
// Compared with run().lineEntryMode; any other mode text counts as a change.
const QString addModeText = QStringLiteral("Új tételsor");

// Each field's column name becomes its objectName and its key in m_fields, which the rest of this
// screen looks fields up by.
const FieldSpec lineFields[] = {
    {"Bszám", "S_BSZAM", 0, nullptr, nullptr, nullptr, true},
    {"Megnevezés", "S_MEGNEVEZES", 75, nullptr, nullptr,
     "A termék megnevezésének első betüit írja be, majd nyomja meg a \"Termék\" gombot."},
    {"VTSZ", "S_VTSZ", 10},
    {"Mennyiség", "S_BRUTTO", 0, "0123456789,-"},
    {"Menny. egys.", "S_MEGY", 10},
    {"Egységár", "S_EAR", 0, "0123456789,"},
    {"Komp.mértéke", "S_KOMPMERTEKE", 0, "0123456789,"},
    {"Kód", "S_TERMEKKOD", 0, nullptr, nullptr, nullptr, true},
    {"Bizonylat", "S_BIZONYLAT", 10, "0123456789,"},
};

// Line columns copied into the fields for a change, and product columns for a product choice.
const std::pair<const char*, const char*> lineColumns[] = {
    {"ID_FJSOR", "ID_fjsor"}, {"S_TERMEKKOD", "s_termekkod"},     {"S_MEGNEVEZES", "s_megnevezes"},
    {"S_VTSZ", "s_vtsz"},     {"S_BRUTTO", "s_brutto"},           {"S_MEGY", "s_megy"},
    {"S_EAR", "s_ear"},       {"S_KOMPMERTEKE", "s_kompmerteke"}, {"S_BIZONYLAT", "s_bizonylat"},
};
// ZQ40 product columns copied into the line fields on a product choice; the typed name is among
// those replaced.
const std::pair<const char*, const char*> productColumns[] = {
    {"S_MEGNEVEZES", "t_megnevezes"},
    {"S_VTSZ", "t_vtsz"},
    {"S_MEGY", "t_megy"},
    {"S_EAR", "t_Ear"},
    {"S_KOMPMERTEKE", "t_kompmerteke"},
    {"S_TERMEKKOD", "t_kod"},
    {"S_BIZONYLAT", "t_bizonylat"},
};

// Drops trailing whitespace only, so save treats a field of spaces as empty.
QString trimmedRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}
}  // namespace

TForm10::TForm10(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm10"), QStringLiteral("Felvásárlási jegy tételsor"), parent) {
    // form10.ini is read again for each new screen, so changes to the file take effect on the next
    // line entry.
    settings::readForm10(run());
    // The callbacks capture the parent TForm9, which as parent outlives this screen; with any
    // other parent they stay empty.
    if (auto* entry = qobject_cast<TForm9*>(parent)) {
        m_ticket.documentNumber = [entry] { return entry->documentNumber(); };
        m_ticket.producerCode = [entry] { return entry->producerCode(); };
        m_ticket.weightDeductionPercent = [entry] { return entry->weightDeductionPercent(); };
        m_ticket.recheck = [entry] { return entry->recheckHeader(); };
        m_ticket.settleAmounts = [entry] { entry->settleSavedAmounts(); };
    }

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    QList<QWidget*> order;
    for (const FieldSpec& spec : lineFields) {
        QLineEdit* edit = addField(grid, row, 0, spec);
        m_fields.insert(edit->objectName(), edit);
        if (!spec.readOnly) order << edit;
        // The label at column 0 of the Bizonylat row is kept so onShow can hide it together with
        // its field.
        if (edit->objectName() == QLatin1String("S_BIZONYLAT")) {
            m_itemLabel = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        }
        ++row;
    }
    // The hidden line ID is filled by fill in change mode; save uses it as the UPDATE key, and
    // when it is empty reloadLines treats the line as new.
    auto* id = new QLineEdit(this);
    id->setObjectName(QStringLiteral("ID_FJSOR"));
    id->setReadOnly(true);
    id->setVisible(false);
    m_fields.insert(id->objectName(), id);
    enableEnterNavigation(order);

    auto* buttons = new QHBoxLayout;
    auto* product = new QPushButton(QStringLiteral("Termék"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    for (QPushButton* b : {product, ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    onClick(product, [this] { chooseProduct(); });
    onClick(ok, [this] { save(); });
    onClick(cancel, [this] { reject(); });
}

bool TForm10::addMode() {
    return run().lineEntryMode == addModeText;
}

// Copies the current ZQ20 row into the fields and keeps its values and name; refuseIfLineChanged
// later compares the locked row against m_loadedLine.
bool TForm10::fill() {
    const QString failed =
        QStringLiteral("Hiba101: a terméksor feltöltésben való megjelenitésekor!");
    const bool ok = guardQuietly(failed, [this] {
        const Query& line = data().query("ZQ20");
        for (const auto& [name, column] : lineColumns) {
            m_fields.value(QString::fromLatin1(name))
                ->setText(line.text(QString::fromLatin1(column)));
        }
        m_loadedLine = ticketLineValues(line);
        m_loadedName = line.text(QStringLiteral("s_megnevezes"));
    });
    if (!ok) ui().message(failed);
    return ok;
}

void TForm10::onShow() {
    // The ticket number is refreshed on every showing; it is empty without a parent TForm9.
    m_fields.value("S_BSZAM")->setText(m_ticket.documentNumber ? m_ticket.documentNumber()
                                                               : QString());
    // The Bizonylat field and its label show only when Edit10Visible is exactly "1".
    const bool itemVisible = settings::value(run(), settings::form10,
                                             QStringLiteral("Edit10Visible")) == QLatin1String("1");
    m_fields.value("S_BIZONYLAT")->setVisible(itemVisible);
    if (m_itemLabel) m_itemLabel->setVisible(itemVisible);
    // Only a new line gets the compensation default from Edit8Text; a change keeps the value fill
    // copied.
    if (addMode())
        m_fields.value("S_KOMPMERTEKE")
            ->setText(settings::value(run(), settings::form10, QStringLiteral("Edit8Text")));
}

void TForm10::chooseProduct() {
    // The typed name becomes the prefix the product list locates on when it shows.
    run().productNamePrefix = m_fields.value("S_MEGNEVEZES")->text();
    {
        TForm6 products(app(), this);
        openModal(products);
    }
    // The list's current product is taken however the list was closed.
    const QString failed = QStringLiteral("Hiba102: a termék feltöltésben való megjelenitésekor!");
    const bool ok = guardQuietly(failed, [this] {
        const Query& product = data().query("ZQ40");
        for (const auto& [name, column] : productColumns) {
            m_fields.value(QString::fromLatin1(name))
                ->setText(product.text(QString::fromLatin1(column)));
        }
    });
    // A failed copy shows its message and closes this line entry as well.
    if (!ok) {
        ui().message(failed);
        reject();
        return;
    }
    // The product list's window has just closed: the window system hands the activation back
    // late or (without a window manager) never, so the quantity typed next would go astray.
    activateWindow();
    ui().focus(m_fields.value("S_BRUTTO"));
}

bool TForm10::refuse(const QString& message, QLineEdit* field) {
    ui().message(message);
    ui().focus(field);
    return false;
}

void TForm10::save() {
    if (!textsStorable()) return;
    const std::pair<const char*, const char*> required[] = {
        {"S_MEGNEVEZES", "Nincs megadva a megnevezés!"},
        {"S_VTSZ", "Nincs megadva a VTSZ!"},
        {"S_BRUTTO", "Nincs megadva a mennyiség!"},
        {"S_MEGY", "Nincs megadva a mennyiség egység!"},
        {"S_EAR", "Nincs megadva az egységár!"},
        {"S_KOMPMERTEKE", "Nincs megadva a komp.mértéke!"},
    };
    // The fields are checked in order, so only the first empty one is reported and focused; a
    // blank name and VTSZ, for example, report only the name.
    for (const auto& [name, message] : required) {
        QLineEdit* edit = m_fields.value(QString::fromLatin1(name));
        if (trimmedRight(edit->text()).isEmpty()) {
            refuse(QString::fromUtf8(message), edit);
            return;
        }
    }

    if (!numbersValid(
            {m_fields.value("S_BRUTTO"), m_fields.value("S_EAR"), m_fields.value("S_KOMPMERTEKE")}))
        return;
    // The ticket's weight deduction percent as it stands now, when the line is written.
    const QString weightDeduction =
        m_ticket.weightDeductionPercent ? m_ticket.weightDeductionPercent() : QStringLiteral("0");
    // The value is parsed only as a check; if parseNumber throws, the save stops before anything
    // is written.
    if (!guardQuietly([&] { parseNumber(weightDeduction); })) {
        ui().message(QStringLiteral("A felvásárlási jegy \"Súlylevon.%\" mezőjének tartalma nem "
                                    "szám: \"%1\". Kérem javítsa!")
                         .arg(weightDeduction));
        return;
    }

    // The mode is read once, so the statement built and the error tag chosen agree.
    const bool add = addMode();
    const QString lineId = m_fields.value("ID_FJSOR")->text();
    const auto text = [this](const char* name) {
        return m_fields.value(QString::fromLatin1(name))->text();
    };
    // Only when a saved ticket is being changed is its header rechecked inside the write.
    const bool lineOfSavedTicket =
        run().ticketEntryMode == QStringLiteral("Felvásárlási jegy módositás");
    // The line and the saved ticket's header amounts are committed together here, or rolled back
    // together: nothing waits for the entry's "OK", which the user may never give.
    const bool written = runWrite(
        app(), QStringLiteral("Hiba105: az INSERT vagy UPDATE közben a terméksorban!"),
        add ? QStringLiteral("Hiba103: Új, INSERT a fjsorban ")
            : QStringLiteral("Hiba104: Módosit, UPDATE a fjsorban "),
        [&] {
            // A ticket gone, printed, voided or changed elsewhere throws WriteRefused inside the
            // write, and the line and amounts are rolled back together.
            if (lineOfSavedTicket && m_ticket.recheck) refuseIfChanged(m_ticket.recheck());
            // A change first locks the line and compares it with what fill loaded.
            if (!add) refuseIfLineChanged(lineId);
            // A new line goes through ZQ20, a change through ZQ21; close and clearSql drop any
            // earlier statement of that query before the new one is built.
            Query& q = data().query(add ? "ZQ20" : "ZQ21");
            q.close();
            q.clearSql();
            if (add) {
                q.addSql(QStringLiteral(
                    "INSERT INTO Fjsor ( s_bszam, s_termekkod, s_megnevezes, s_vtsz, "
                    "s_brutto, s_megy,"));
                q.addSql(
                    QStringLiteral("s_ear, s_kompmerteke, s_akod, s_levonszaz, s_bizonylat )"));
                q.addSql(QStringLiteral(
                    "VALUES ( :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11 )"));
            } else {
                q.addSql(QStringLiteral(
                    "UPDATE Fjsor SET ID_fjsor = :p0, s_bszam = :p1, s_termekkod = :p2, "
                    "s_megnevezes = :p3,"));
                q.addSql(
                    QStringLiteral("s_vtsz = :p4, s_brutto = :p5, s_megy = :p6, s_ear = "
                                   ":p7, s_kompmerteke = :p8,"));
                q.addSql(QStringLiteral(
                    "s_akod = :p9, s_levonszaz = :p10, s_bizonylat = :p11 WHERE ID_fjsor = :p0"));
                q.bindText("p0", lineId);
            }
            // p1 to p11 mean the same in both statements; only the UPDATE also binds p0.
            q.bindText("p1", text("S_BSZAM"));
            q.bindText("p2", text("S_TERMEKKOD"));
            q.bindText("p3", text("S_MEGNEVEZES"));
            q.bindText("p4", text("S_VTSZ"));
            q.bindNumber("p5", text("S_BRUTTO"));
            q.bindText("p6", text("S_MEGY"));
            q.bindNumber("p7", text("S_EAR"));
            q.bindNumber("p8", text("S_KOMPMERTEKE"));
            // s_akod takes the buyer code from the run values, not from a field.
            q.bindText("p9", run().buyerCode);
            // The same deduction text that was parsed above, as it stood when the save began.
            q.bindNumber("p10", weightDeduction);
            q.bindText("p11", text("S_BIZONYLAT"));
            q.execSql();
            // The amounts are settled inside the write, so they commit or roll back with the line.
            if (m_ticket.settleAmounts) m_ticket.settleAmounts();
        });
    // The ticket's lines come back whatever happened (a rollback closes them); a failed write
    // keeps this screen open with the typed line.
    reloadLines(lineId);
    if (written) accept();
}

// Maps each ticket change to its error tag; None returns and lets the write go on. The message
// carries the ticket number from S_BSZAM.
void TForm10::refuseIfChanged(TicketChange change) {
    const char* tag = nullptr;
    switch (change) {
        case TicketChange::None:
            return;
        case TicketChange::Gone:
            tag = "Hiba109: ";
            break;
        case TicketChange::Printed:
            tag = "Hiba106: ";
            break;
        case TicketChange::Voided:
            tag = "Hiba107: ";
            break;
        case TicketChange::Changed:
            tag = "Hiba108: ";
            break;
    }
    throw WriteRefused(QString::fromLatin1(tag) +
                       ticketChangeText(change, m_fields.value("S_BSZAM")->text()));
}

// An empty result from lockTicketLine means the line was deleted; any other difference from the
// loaded values means another desk changed it.
void TForm10::refuseIfLineChanged(const QString& lineId) {
    const QStringList now = lockTicketLine(data(), lineId.toLongLong());
    if (now == m_loadedLine) return;
    const QString what =
        now.isEmpty() ? QStringLiteral("törölték") : QStringLiteral("egy másik gépen módosították");
    throw WriteRefused(
        QStringLiteral("Hiba100: A(z) %1 felvásárlási jegy \"%2\" tételsorát időközben %3!")
            .arg(m_fields.value("S_BSZAM")->text().trimmed(), m_loadedName.trimmed(), what));
}

// Reopens the ticket's lines by number and reselects the saved line, then reopens the producer by
// the ticket's code, which is empty without a parent TForm9.
void TForm10::reloadLines(const QString& lineId) {
    openTicketLines(data(), m_fields.value("S_BSZAM")->text());
    Query& lines = data().query("ZQ20");
    // A new line has no ID yet: it is the last one in ID order.
    if (lineId.isEmpty()) {
        lines.last();
    } else {
        lines.locate(QStringLiteral("ID_fjsor"), lineId, false, false);
    }
    openProducerByCode(data(), m_ticket.producerCode ? m_ticket.producerCode() : QString());
}
