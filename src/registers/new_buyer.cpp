/*
 * Registers a new buyer as a row of the atvevo table, using one line edit per entry of
 * newBuyerFields plus a sole-trader checkbox. When the screen is shown, the code input gets the
 * next free numeric code and the cursor goes to the name. "Letárol" runs textsStorable, then
 * checksPass, which reports only the first failing check. It then inserts the row inside runWrite,
 * which checks the code is still free. The written code is kept for savedCode and the dialog is
 * accepted. nextFreeCode and codeTaken share query ZQ11, and each reopens it and closes it again.
 */
#include "registers/new_buyer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "ui/widgets.h"
#include "ui/write_transaction.h"
#include "validation/identifiers.h"

namespace {
// The second member is the column name: it becomes the input's object name and its key in
// m_fields, so the field() lookups and the V_ADOAZON test in the constructor depend on it. The
// array order is also the grid row order and the Enter order.
const FieldSpec newBuyerFields[] = {
    {"Kód", "V_AKOD", 5},
    {"Átvevő neve", "V_NEVE", 75},
    {"Irányitószám", "V_IRSZAM", 8, "0123456789"},
    {"Helységnév", "V_HELYSEG", 45},
    {"Utcanév", "V_UTCA", 45},
    {"Adószám", "V_ADOSZAM", 11, "0123456789", nullptr, "Kötöjel nélkül"},
    {"Adóazonositó (egyéni vállalkozónál)", "V_ADOAZON", 10, "0123456789"},
    {"Bankszámlaszám", "V_BANKSZLA", 26, "0123456789-"},
};

// An input of spaces alone counts as blank, so "   " fails every required-field check.
bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// An identifier check that reads a non-digit counts as a failed check.
bool passes(bool (*check)(const QString&), const QString& text) {
    // valid stays false unless the check runs to the end, so a check that throws gives false.
    bool valid = false;
    guardQuietly([&] { valid = check(text); });
    return valid;
}
}  // namespace

TForm45::TForm45(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm45"), QStringLiteral("Új átvevő"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    QList<QWidget*> order;
    for (const FieldSpec& spec : newBuyerFields) {
        // The checkbox gets its own row in column 1, just above the tax id input. Worked example:
        // rows 0 to 5 hold code to tax number, the checkbox takes row 6, V_ADOAZON row 7 and
        // V_BANKSZLA row 8.
        if (QString::fromUtf8(spec.name) == QLatin1String("V_ADOAZON")) {
            m_soleTrader = new QCheckBox(QStringLiteral("Egyéni vállalkozó"), this);
            m_soleTrader->setObjectName(QStringLiteral("V_EV"));
            grid->addWidget(m_soleTrader, row++, 1);
            order << m_soleTrader;
        }
        QLineEdit* edit = addField(grid, row++, 0, spec);
        edit->setMinimumWidth(320);  // a firm's name runs to 75 characters
        m_fields.insert(edit->objectName(), edit);
        order << edit;
    }
    // The personal tax id belongs to a sole trader only.
    QLineEdit* personalId = field(QStringLiteral("V_ADOAZON"));
    // The input starts disabled to match the unchecked box; after that, the connection enables it
    // whenever the box is ticked.
    personalId->setEnabled(false);
    connect(m_soleTrader, &QCheckBox::toggled, personalId, &QWidget::setEnabled);
    enableEnterNavigation(order);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Letárol"), this);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    // Without this, a focused button could become the dialog's default and take Enter, so Enter
    // would save instead of moving to the next input.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    onClick(save, [this] { this->save(); });
    onClick(cancel, [this] { reject(); });
}

// Codes that do not read as whole numbers after trimming are skipped. Example: codes "3", "12" and
// "A7" give "13"; an empty table gives "1".
QString TForm45::nextFreeCode(TData& data) {
    Query& q = data.query("ZQ11");
    q.reopen(QStringLiteral("SELECT v_akod FROM atvevo"));
    qint64 highest = 0;
    for (q.first(); !q.eof(); q.next()) {
        bool numeric = false;
        const qint64 code = q.text("V_AKOD").trimmed().toLongLong(&numeric);
        if (numeric && code > highest) highest = code;
    }
    q.close();
    return QString::number(highest + 1);
}

void TForm45::onShow() {
    QLineEdit* code = field(QStringLiteral("V_AKOD"));
    // A code that is already in the input is kept, so showing the screen again does not overwrite
    // it.
    if (code->text().isEmpty()) code->setText(nextFreeCode(data()));
    field(QStringLiteral("V_NEVE"))->setFocus();
}

// The code is compared exactly as passed, through a bound parameter; the callers trim it first.
bool TForm45::codeTaken(const QString& code) {
    Query& q = data().query("ZQ11");
    q.reopen(QStringLiteral("SELECT count(*) AS db FROM atvevo WHERE v_akod = :p1"),
             {{"p1", Value::text(code)}});
    const bool taken = q.integer("db") > 0;
    q.close();
    return taken;
}

bool TForm45::checksPass() {
    const auto text = [this](const char* column) {
        return field(QString::fromLatin1(column))->text();
    };
    const bool soleTrader = m_soleTrader->isChecked();
    struct Check {
        std::function<bool()> fails;
        const char* message;
        const char* focus;
    };
    // Each check runs only after every check above it has passed, so codeTaken queries the
    // database only for a code that is not blank. The tax-number length check uses the untrimmed
    // text, so a trailing space fails it. The three V_ADOAZON checks count only when the
    // sole-trader box is ticked.
    const Check checks[] = {
        {[&] { return blank(text("V_AKOD")); }, "Nincs megadva a kód!", "V_AKOD"},
        {[&] { return codeTaken(text("V_AKOD").trimmed()); }, "Ez a kód már egy másik átvevőé!",
         "V_AKOD"},
        {[&] { return blank(text("V_NEVE")); }, "Nincs megadva a neve!", "V_NEVE"},
        {[&] { return blank(text("V_IRSZAM")); }, "Nincs megadva az irányitószám!", "V_IRSZAM"},
        {[&] { return text("V_IRSZAM").trimmed().size() < 4; },
         "Az irányitószám kevesebb mint 4 karakter!", "V_IRSZAM"},
        {[&] { return blank(text("V_HELYSEG")); }, "Nincs megadva a helységnév!", "V_HELYSEG"},
        {[&] { return blank(text("V_UTCA")); }, "Nincs megadva az utca!", "V_UTCA"},
        {[&] { return blank(text("V_ADOSZAM")); }, "Nincs megadva az adószáma!", "V_ADOSZAM"},
        {[&] { return text("V_ADOSZAM").size() != 11; }, "Kevesebb mint 11 hosszú számsor",
         "V_ADOSZAM"},
        {[&] { return !passes(AdoszamEllenorzes, text("V_ADOSZAM")); }, "Hibás adószám",
         "V_ADOSZAM"},
        {[&] { return soleTrader && blank(text("V_ADOAZON")); },
         "Nincs megadva az egyéni váll.adóazonositó száma!", "V_ADOAZON"},
        {[&] { return soleTrader && text("V_ADOAZON").size() != 10; }, "Nem 10 hosszú számsor",
         "V_ADOAZON"},
        {[&] { return soleTrader && !passes(AdoazonEllenorzes, text("V_ADOAZON")); },
         "Hibás adóazonositó", "V_ADOAZON"},
    };
    for (const Check& check : checks) {
        if (check.fails()) {
            QLineEdit* input = field(QString::fromLatin1(check.focus));
            ui().message(QString::fromUtf8(check.message));
            ui().focus(input);
            return false;
        }
    }
    return true;
}

void TForm45::save() {
    if (!textsStorable() || !checksPass()) return;
    // The trimmed code is what checksPass tested, what the INSERT writes and what savedCode
    // returns; TForm18::addBuyer uses it to find the new row.
    const QString code = field(QStringLiteral("V_AKOD"))->text().trimmed();
    const bool soleTrader = m_soleTrader->isChecked();
    const bool written = runWrite(app(), QStringLiteral("Hiba173: INSERT atvevo "), [&] {
        // Another desk may have taken the code since the check.
        if (codeTaken(code)) throw WriteRefused(QStringLiteral("Ez a kód már egy másik átvevőé!"));
        Query& q = data().query("ZQ61");
        q.close();
        // V_EVNYILV, V_KISADO and V_SZERIA get one space and the later columns get empty strings,
        // so the row is complete without asking for those values here.
        q.setSql(QStringLiteral(
            "INSERT INTO atvevo (V_AKOD, V_NEVE, V_IRSZAM, V_HELYSEG, V_UTCA, V_ADOSZAM, "
            "V_ADOAZON, V_BANKSZLA, V_EV, V_EV_NEVE, V_EVNYILV, V_KISADO, V_NYILATK, V_VERZIO, "
            "V_SZERIA, V_KERULET, V_JELLEG, V_HAZSZAM, V_EPULET, V_LEPCSO, V_SZINT, V_AJTO, "
            "V_KOZADOSZAM) VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, ' ', ' ', "
            "'', '', ' ', '', '', '', '', '', '', '', '')"));
        q.bindText("p1", code);
        // Parameters p1, p7, p9 and p10 are bound on their own; only these six copy an input
        // unchanged apart from trimming.
        const std::pair<const char*, const char*> texts[] = {
            {"p2", "V_NEVE"}, {"p3", "V_IRSZAM"},  {"p4", "V_HELYSEG"},
            {"p5", "V_UTCA"}, {"p6", "V_ADOSZAM"}, {"p8", "V_BANKSZLA"},
        };
        for (const auto& [param, column] : texts)
            q.bindText(QString::fromLatin1(param),
                       field(QString::fromLatin1(column))->text().trimmed());
        // As the buyer data screen stores them: a blank for what a sole trader alone has.
        q.bindText("p7",
                   soleTrader ? field(QStringLiteral("V_ADOAZON"))->text() : QStringLiteral(" "));
        q.bindText("p9", soleTrader ? QStringLiteral("true") : QStringLiteral(" "));
        // Worked example: for a sole trader with a 75-character name, V_EV_NEVE gets the first 45
        // characters.
        q.bindText("p10", soleTrader ? field(QStringLiteral("V_NEVE"))->text().trimmed().left(45)
                                     : QStringLiteral(" "));
        q.execSql();
    });
    if (!written) return;  // the screen stays open with what was typed
    // This is set only after a successful write, so after a cancel or a failed write savedCode
    // stays empty and TForm18 does nothing.
    m_savedCode = code;
    accept();
}
