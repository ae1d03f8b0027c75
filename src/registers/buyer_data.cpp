/*
 * A dialog for editing the buyer run().buyerCode. The constructor makes one line edit per
 * buyerFields row, plus the sole-trader and small-taxpayer checkboxes. fill loads the row into
 * them through the shared query ZQ60, and onShow decides from a ticket count (ZQ11) whether saving
 * is allowed. save checks the sole-trader fields and the community tax number, runs an UPDATE
 * through ZQ61 inside runWrite, then re-reads the row to refresh run()'s default statement and
 * print variant. openBuyerRow is the single place ZQ60 is aimed at the buyer, and each reader
 * calls it first.
 */
#include "registers/buyer_data.h"

#include "data/buyer_choice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets.h"
#include "ui/write_transaction.h"

namespace {
// Rows marked read-only (ID, code, name, postcode, town, tax number) are shown disabled and are
// left out of the UPDATE in save, so they cannot be changed here.
const FieldSpec buyerFields[] = {
    {"ID", "ID_ATVEVO", 0, nullptr, nullptr, nullptr, true},
    {"Kód", "V_AKOD", 0, nullptr, nullptr, nullptr, true},
    {"Átvevő neve", "V_NEVE", 0, nullptr, nullptr, nullptr, true},
    {"Irányitószám", "V_IRSZAM", 0, nullptr, nullptr, nullptr, true},
    {"Helységnév", "V_HELYSEG", 0, nullptr, nullptr, nullptr, true},
    {"Kerület", "V_KERULET", 20},
    {"Utcanév", "V_UTCA", 45},
    {"Jelleg (út, krt)", "V_JELLEG", 20},
    {"Házszám", "V_HAZSZAM", 20},
    {"Épület", "V_EPULET", 20},
    {"Lécsőház", "V_LEPCSO", 20},
    {"Szint", "V_SZINT", 20},
    {"Ajtó", "V_AJTO", 20},
    {"Adószám", "V_ADOSZAM", 0, nullptr, nullptr, nullptr, true},
    {"Közösségi adószám:", "V_KOZADOSZAM", 20},
    {"Bankszámlaszám", "V_BANKSZLA", 26},
    {"Nyilatkozat szövege (250 betü hosszban)", "V_NYILATK", 250},
    {"Verzió", "V_VERZIO"},  // no limit of its own: a longer text fails the update
    {"Egyéni vállalkozó neve", "V_EV_NEVE", 45},
    {"Adóazonositó (egyéni vállalkozónál)", "V_ADOAZON", 10},
    {"E.V. nyilvántartási szám", "V_EVNYILV", 20},
};

// Only trailing whitespace goes: " ab " gives " ab", and "   " gives "", which the sole-trader
// check treats as missing.
QString trimmedRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}
}  // namespace

TForm17::TForm17(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm17"), QStringLiteral("Átvevö adatai"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    QList<QWidget*> order;
    for (const FieldSpec& spec : buyerFields) {
        // The sole-trader checkbox goes on the row just before the sole-trader name, so it heads
        // the three fields it governs.
        if (QString::fromUtf8(spec.name) == QLatin1String("V_EV_NEVE")) {
            m_soleTrader = new QCheckBox(QStringLiteral("Egyéni vállalkozó"), this);
            m_soleTrader->setObjectName(QStringLiteral("V_EV"));
            grid->addWidget(m_soleTrader, row++, 1);
            order << m_soleTrader;
        }
        // m_fields is keyed by each edit's object name; fill reads columns by that key and field()
        // looks edits up by it.
        QLineEdit* edit = addField(grid, row++, 0, spec);
        edit->setEnabled(!spec.readOnly);
        edit->setReadOnly(false);
        m_fields.insert(edit->objectName(), edit);
        // Read-only fields are disabled and skipped in the Enter order.
        if (!spec.readOnly) order << edit;
    }
    m_smallTaxpayer = new QCheckBox(QStringLiteral("Kisadózó"), this);
    m_smallTaxpayer->setObjectName(QStringLiteral("V_KISADO"));
    grid->addWidget(m_smallTaxpayer, row++, 1);
    order << m_smallTaxpayer;
    enableEnterNavigation(order);

    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Letárol"), this);
    m_cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    // Off until onShow finds no tickets for the buyer.
    m_save->setEnabled(false);
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    onClick(m_save, [this] { save(); });
    onClick(m_cancel, [this] { reject(); });
    // The filter on Mégsem handles the F key described in eventFilter.
    m_cancel->installEventFilter(this);
}

void TForm17::openBuyerRow() {
    // Re-aims ZQ60 at the current buyer code; fill, onShow and save each call this before reading
    // the row.
    data().query("ZQ60").reopen(QStringLiteral("SELECT * FROM atvevo WHERE v_akod = :p1"),
                                {{"p1", Value::text(run().buyerCode)}});
}

bool TForm17::fill() {
    const QString failed =
        QStringLiteral("Hiba172 az atvevo módosítás Edit-ben való megjelenitésekor!");
    // A failure anywhere in loading shows the one message, and the caller gets false.
    const bool ok = guardQuietly(failed, [this] {
        openBuyerRow();
        Query& q = data().query("ZQ60");
        for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
            it.value()->setText(q.text(it.key()));
        // Only the exact text "true" checks a box, matching what save stores; " " or anything else
        // leaves it unchecked.
        m_soleTrader->setChecked(q.text("V_EV") == QLatin1String("true"));
        m_smallTaxpayer->setChecked(q.text("V_KISADO") == QLatin1String("true"));
    });
    if (!ok) ui().message(failed);
    return ok;
}

void TForm17::onShow() {
    openBuyerRow();
    // Only the sole-trader box is set here; the text fields are filled by fill.
    m_soleTrader->setChecked(data().query("ZQ60").text("v_EV") == QLatin1String("true"));
    Query& count = data().query("ZQ11");
    count.reopen(
        QStringLiteral(
            "SELECT f_akod, count(f_akod) AS sdb FROM Fjfej WHERE f_akod = :p1 GROUP BY f_akod"),
        {{"p1", Value::text(run().buyerCode)}});
    // A buyer with tickets shows the notice and keeps saving off.
    if (count.integer("sdb") > 0) {
        m_save->setEnabled(false);
        ui().message(QStringLiteral("Már készült felvásárlási jegy! Nem módositható."));
    } else {
        m_save->setEnabled(true);
    }
}

bool TForm17::eventFilter(QObject* watched, QEvent* event) {
    // F on "Mégsem" unlocks saving whatever the ticket count says.
    if (watched == m_cancel && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F) m_save->setEnabled(true);
    }
    // Passed on to Screen, so the key press is still handled normally.
    return Screen::eventFilter(watched, event);
}

// Always returns false, so a check can return its result directly.
bool TForm17::refuse(const QString& message, QWidget* field) {
    ui().message(message);
    ui().focus(field);
    return false;
}

void TForm17::save() {
    if (!textsStorable()) return;
    QLineEdit* community = field("V_KOZADOSZAM");
    const QString communityText = community->text().trimmed();
    // Empty is allowed; one to seven characters after trimming is refused, e.g. "HU1234" (6).
    if (!communityText.isEmpty() && communityText.size() < 8) {
        refuse(QStringLiteral("Közösségi adószám kevesebb mint 8 karakter!"), community);
        return;
    }
    if (!m_soleTrader->isChecked()) {
        // Without the sole-trader box, the three sole-trader fields are set to a single space,
        // both in the form and in what is stored.
        for (const char* name : {"V_ADOAZON", "V_EVNYILV", "V_EV_NEVE"})
            field(QString::fromLatin1(name))->setText(QStringLiteral(" "));
    } else {
        const std::pair<const char*, const char*> required[] = {
            {"V_ADOAZON", "Nincs megadva az egyéni váll.adóazonositó száma!"},
            {"V_EVNYILV", "Nincs megadva az egyéni váll.nyilvántart.száma!"},
            {"V_EV_NEVE", "Nincs megadva az egyéni váll. neve!"},
        };
        for (const auto& [name, message] : required) {
            QLineEdit* edit = field(QString::fromLatin1(name));
            // Whitespace-only text counts as missing, so "  " is refused with the field's message.
            if (trimmedRight(edit->text()).isEmpty()) {
                refuse(QString::fromUtf8(message), edit);
                return;
            }
        }
    }

    // runWrite reports whether the UPDATE went through; the two texts are its error messages.
    const bool written = runWrite(
        app(), QStringLiteral("Hiba171: UPDATE az atvevo "),
        QStringLiteral("Hiba170: UPDATE atvevo "), [this] {
            Query& q = data().query("ZQ61");
            q.close();
            q.setSql(QStringLiteral(
                "UPDATE atvevo SET V_UTCA = :p2, V_BANKSZLA = :p5, V_ADOAZON = :p6, V_NYILATK = "
                ":p7, "
                "V_VERZIO = :p10, V_EV = :p11, V_EVNYILV = :p12, V_KERULET = :p13, V_JELLEG = "
                ":p14, "
                "V_HAZSZAM = :p15, V_EPULET = :p16, V_LEPCSO = :p17, V_SZINT = :p18, V_AJTO = "
                ":p19, "
                "V_KISADO = :p21, V_KOZADOSZAM = :p22, V_EV_NEVE = :p23 WHERE V_AKOD = :p20"));
            // Maps each parameter to the field it takes. The numbers have gaps; p11, p21 and p20
            // are bound below.
            const std::pair<const char*, const char*> texts[] = {
                {"p2", "V_UTCA"},     {"p5", "V_BANKSZLA"},    {"p6", "V_ADOAZON"},
                {"p7", "V_NYILATK"},  {"p10", "V_VERZIO"},     {"p12", "V_EVNYILV"},
                {"p13", "V_KERULET"}, {"p14", "V_JELLEG"},     {"p15", "V_HAZSZAM"},
                {"p16", "V_EPULET"},  {"p17", "V_LEPCSO"},     {"p18", "V_SZINT"},
                {"p19", "V_AJTO"},    {"p22", "V_KOZADOSZAM"}, {"p23", "V_EV_NEVE"},
            };
            for (const auto& [param, column] : texts)
                q.bindText(QString::fromLatin1(param), field(QString::fromLatin1(column))->text());
            // Flags are stored as "true" or a single space, the form fill reads back.
            q.bindText("p11",
                       m_soleTrader->isChecked() ? QStringLiteral("true") : QStringLiteral(" "));
            q.bindText("p21",
                       m_smallTaxpayer->isChecked() ? QStringLiteral("true") : QStringLiteral(" "));
            // The row is matched by buyer code, not by ID.
            q.bindText("p20", run().buyerCode);
            q.execSql();
        });

    // The row is re-read whether or not the write succeeded, so run() takes the statement and
    // version stored in the database rather than what was typed.
    openBuyerRow();
    const Query& q = data().query("ZQ60");
    run().defaultStatement = q.text("v_nyilatk");
    const QString version = q.text("v_verzio");
    run().printVariant = printVariantOf(version);
    if (written) accept();  // a failed write keeps the screen open with what was typed
}
