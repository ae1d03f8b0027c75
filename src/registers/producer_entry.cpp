/*
 * Edits one producer row of the ostermelo table on two tab pages, either as a new producer or as a
 * change to the row ZQ30 is on, depending on run().producerEntryMode. The inputs are built from
 * four FieldSpec tables into m_fields, keyed by column name, and the notes box is added beside
 * them. In new mode onShow proposes a code; in change mode load copies ZQ30's current row into the
 * inputs. OK runs textsStorable, validate, a duplicate-code check for new rows and a number check,
 * then writeRow inside runWrite. writeRow binds every column in writtenColumns order according to
 * its Kind. The producer list is reloaded after every attempt, but only a successful write closes
 * the screen.
 */
#include "registers/producer_entry.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <limits>

#include "data/errors.h"
#include "data/value.h"
#include "registers/producer_list.h"
#include "registers/register_codes.h"
#include "registers/register_rows.h"
#include "ui/widgets.h"
#include "ui/write_transaction.h"
#include "validation/identifiers.h"

namespace {
// This title is used in new mode when the run's mode text is empty.
const QString newModeText = QStringLiteral("Új őstermelő");
const char* const digits = "0123456789";

// Page "Adatok": the left column, then the right column, then the inputs in use from 2021.
const FieldSpec addressFields[] = {
    {"ID", "ID_OSTERMELO", 0, nullptr, nullptr, nullptr, true},
    {"Kód", "O_KOD", 0, nullptr, nullptr, nullptr, true},
    {"Neve", "O_NEV", 45},
    {"Ir.szám", "O_IRSZAM", 4, digits},
    {"Helységnév", "O_HELYSEGNEV", 45},
    {"Kerület", "O_KERULET", 20},
    {"Utcanév", "O_UTCA", 45, nullptr, nullptr, "Csak az utca neve"},
    {"Közterület", "O_JELLEG", 20, nullptr, nullptr, "Utca, tér, körút, stb."},
    {"Házszám", "O_HAZSZAM", 20},
    {"Épület", "O_EPULET", 20},
    {"Lépcsőház", "O_LEPCSO", 20},
    {"Szint", "O_SZINT", 20},
    {"Ajtó", "O_AJTO", 20},
};
// These go in grid column 3, each at the same row index as its entry here, so they sit beside the
// address inputs. Both tables have 13 entries, so the two columns end on the same row.
const FieldSpec personFields[] = {
    {"Adóazonositó", "O_ADOAZON", 10, digits},
    {"Adószám", "O_ADOSZAM", 11, "0123456789/", nullptr, "Kötöjel nélkül"},
    {"Közösségi adószám", "O_KOZADOSZAM", 20},
    {"Szja", "O_SZJA", 3, digits, "0", "Szja levonás % -a."},
    {"Születési hely", "O_SZULHELY", 45},
    {"Születési idő", "O_SZIDO", 0, "0123456789."},
    {"Neme", "O_NEME", 0, "12", "1"},
    {"Anyja neve", "O_ANYJA", 45},
    {"Születési név", "O_SZULNEV", 45},
    {"Bank szla", "O_BANKSZLA", 26},
    {"Fiz.hat.", "O_FHAT", 0, digits, "0", "Banki fizetés, napokban"},
    {"Kamarai nyilv.szám", "O_KAMARA", 20, nullptr, nullptr,
     "16 karakterből álló agrárkamarai nyilvántartási szám."},
    {"FELIR azonosító:", "O_FELIR", 9},
};
// The double-click branch of eventFilter puts in the texts these tooltips describe; the
// constructor installs the filter on all three inputs.
const FieldSpec registryFields[] = {
    {"Családi gazd.nyilv.száma", "O_CSGAZD1", 13, nullptr, nullptr,
     "Dupla klikkre: \"OCSG- \"beírás"},
    {"Érvényesség kezdete", "O_ERVKELT1", 10, nullptr, nullptr,
     "Dupla klikkre: \"2021.01.01\" beírása"},
    {"Nébih\ntevékenység azonositó", "O_IGSZAM1", 15, nullptr, nullptr,
     "Dupla likkre: \"NEBIH\" beírása"},
};
// Page "Feljegyzés", under the notes box.
const FieldSpec formerFields[] = {
    {"Ősterm.Ig.sorszám", "O_IGSZAM", 7, nullptr, nullptr,
     "Az új (kártya alapú) östermelöi igazolvány elsö hét karaktere."},
    {"Reg.szám", "O_REGSZAM", 10},
    {"Családi gazd.szám", "O_CSGAZD", 8, "0123456789/", nullptr, "8 karakter kötőjelek nélkül."},
    {"TAJ", "O_TAJ", 9, digits},
    {"Érvényesítve", "O_ERVKELT", 10, nullptr, nullptr, "Igazolvány hatályosság vég dátuma."},
    {"M.nyugdíj pénztártag", "O_MNYPTAG", 1, " INin", nullptr,
     "\"I\"gen, \"N\"em. Ha nincs kitöltve a program \"Nem\"-nek fogja  tekinteni."},
    {"Betétlap száma", "O_BETETLAP", 12},
};
// The textChanged handler in the constructor cuts the notes to this many characters.
constexpr int notesLimit = 1000;

// The written columns in parameter order (:p1 .. :p36) and how each value is bound.
enum class Kind { Text, Date, Number, Integer, CardEnd };
struct Column {
    const char* name;
    Kind kind;
};
// Column i is bound to parameter :p(i+1), so a new entry anywhere in this list renumbers every
// parameter after it. writeRow upper-cases each name to find its input, so every upper-cased name
// other than O_FELJEGYZ must be a key of m_fields. The Kind picks the bind call, and O_FHAT is the
// only Integer column.
const Column writtenColumns[] = {
    {"o_kod", Kind::Text},        {"o_Nev", Kind::Text},        {"o_Irszam", Kind::Text},
    {"o_Helysegnev", Kind::Text}, {"o_Utca", Kind::Text},       {"o_Adoazon", Kind::Text},
    {"o_Adoszam", Kind::Text},    {"o_TAJ", Kind::Text},        {"o_Igszam", Kind::Text},
    {"o_Regszam", Kind::Text},    {"o_Csgazd", Kind::Text},     {"o_Szulnev", Kind::Text},
    {"o_Szulhely", Kind::Text},   {"o_Szido", Kind::Date},      {"o_Anyja", Kind::Text},
    {"o_Neme", Kind::Text},       {"o_Bankszla", Kind::Text},   {"o_Szja", Kind::Number},
    {"o_Ervkelt", Kind::CardEnd}, {"o_mnyptag", Kind::Text},    {"o_betetlap", Kind::Text},
    {"o_kamara", Kind::Text},     {"o_felir", Kind::Text},      {"O_KERULET", Kind::Text},
    {"O_JELLEG", Kind::Text},     {"O_HAZSZAM", Kind::Text},    {"O_EPULET", Kind::Text},
    {"O_LEPCSO", Kind::Text},     {"O_SZINT", Kind::Text},      {"O_AJTO", Kind::Text},
    {"O_FHAT", Kind::Integer},    {"O_KOZADOSZAM", Kind::Text}, {"O_FELJEGYZ", Kind::Text},
    {"O_IGSZAM1", Kind::Text},    {"O_ERVKELT1", Kind::Date},   {"O_CSGAZD1", Kind::Text},
};
// This is 36, the number of parameters from :p1 up to :p36.
constexpr int columnCount = sizeof(writtenColumns) / sizeof(writtenColumns[0]);

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Returns true when parseDate finishes without throwing, so an unreadable text such as "12.30"
// gives false.
bool isDate(const QString& text) {
    return guardQuietly([&text] { parseDate(text); });
}

// Worked example: " 30 " gives 30. "3x" throws ConversionError, which writeRow lets through inside
// runWrite; validate has already refused such text for O_FHAT.
std::int64_t toInteger(const QString& text) {
    bool ok = false;
    const std::int64_t n = text.trimmed().toLongLong(&ok);
    if (!ok) throw ConversionError(QStringLiteral("'%1' nem érvényes egész szám").arg(text));
    return n;
}

// An identifier check that reads a non-digit counts as a failed check.
bool passes(bool (*check)(const QString&), const QString& text) {
    bool valid = false;
    guardQuietly([&] { valid = check(text); });
    return valid;
}

// A stored value may be longer than what the input lets the user type (O_FELIR holds 12
// characters, its input 9); it is shown whole, so the checks see it and a change writes it back
// unshortened. Typing still cannot lengthen it.
void showStored(QLineEdit* input, const QString& text) {
    // The maximum length is only ever raised. Worked example: an input limited to 9 characters
    // that is given a 12-character value gets a limit of 12.
    if (input->maxLength() < text.size()) input->setMaxLength(int(text.size()));
    input->setText(text);
}

QString dateOrZeroDate(const Value& v) {
    // An empty stored date shows as the zero date of the old date type.
    return v.isNull() ? QStringLiteral("1899.12.30") : v.asText();
}
}  // namespace

TForm5::TForm5(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm5"), QStringLiteral("Őstermelő"), parent) {
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);
    QList<QWidget*> order;
    // An empty grid starts at row 0, and a grid that already has items continues below its last
    // row. Each call here gets a new grid, so it starts at 0.
    const auto addColumn = [this, &order](QGridLayout* grid, int column, const auto& specs) {
        int row = grid->count() == 0 ? 0 : grid->rowCount();
        for (const FieldSpec& spec : specs) {
            QLineEdit* edit = addField(grid, row++, column, spec);
            m_fields.insert(edit->objectName(), edit);
            order << edit;
        }
    };

    auto* dataPage = new QWidget;
    auto* dataLayout = new QVBoxLayout(dataPage);
    auto* grid = new QGridLayout;
    dataLayout->addLayout(grid);
    addColumn(grid, 0, addressFields);
    // These rows are placed by index instead of through addColumn, which would put them below the
    // address column instead of beside it.
    for (int row = 0; row < int(std::size(personFields)); ++row) {
        QLineEdit* edit = addField(grid, row, 3, personFields[row]);
        m_fields.insert(edit->objectName(), edit);
        order << edit;
    }
    // The item at row 1, column 0 is the label of O_KOD, the second address entry, because
    // addField puts the label in the given column and the input in the next one.
    grid->itemAtPosition(1, 0)->widget()->hide();  // the code shows without its label
    // This looks in column 4, where the right-hand inputs are, and puts the unit label in column 5
    // of that row. Worked example: O_SZJA is row 3, so "%" goes to (3,5); O_FHAT is row 10, so
    // "nap" goes to (10,5).
    const auto unitAfter = [&](const char* column, const char* unit) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            QLayoutItem* item = grid->itemAtPosition(row, 4);
            if (item && item->widget() && item->widget()->objectName() == QLatin1String(column)) {
                grid->addWidget(new QLabel(QString::fromUtf8(unit), dataPage), row, 5);
            }
        }
    };
    unitAfter("O_SZJA", "%");
    unitAfter("O_FHAT", "nap");
    // Column 2 holds no widgets; its width is the gap between the left inputs and the right
    // labels.
    grid->setColumnMinimumWidth(2, 24);

    auto* line = new QFrame(dataPage);
    line->setFrameShape(QFrame::HLine);
    dataLayout->addWidget(line);
    dataLayout->addWidget(new QLabel(QStringLiteral("2021. évtől"), dataPage));
    auto* registryGrid = new QGridLayout;
    dataLayout->addLayout(registryGrid);
    addColumn(registryGrid, 0, registryFields);
    dataLayout->addStretch();
    m_pages->addTab(dataPage, QStringLiteral("Adatok"));

    auto* notesPage = new QWidget;
    auto* notesLayout = new QVBoxLayout(notesPage);
    m_notes = new QPlainTextEdit(notesPage);
    m_notes->setObjectName(QStringLiteral("O_FELJEGYZ"));
    m_notes->setAccessibleName(QStringLiteral("Feljegyzés"));
    m_notes->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Pasting 1200 characters leaves the first 1000. setPlainText raises textChanged again, but
    // the text is then within the limit, so the handler stops there.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
        if (text.size() > notesLimit) m_notes->setPlainText(text.left(notesLimit));
    });
    notesLayout->addWidget(m_notes, 1);
    // The Enter order is the address, person and 2021 inputs, then the notes, then the fields
    // below the notes.
    order << m_notes;
    notesLayout->addWidget(new QLabel(QStringLiteral("2021.01.01 -ig"), notesPage));
    auto* formerGrid = new QGridLayout;
    notesLayout->addLayout(formerGrid);
    addColumn(formerGrid, 0, formerFields);
    m_pages->addTab(notesPage, QStringLiteral("Feljegyzés"));
    enableEnterNavigation(order);

    // O_NEME is watched for focus loss and the other three for double clicks.
    for (const char* name : {"O_NEME", "O_CSGAZD1", "O_ERVKELT1", "O_IGSZAM1"}) {
        field(QString::fromLatin1(name))->installEventFilter(this);
    }

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    onClick(ok, [this] { save(); });
    onClick(cancel, [this] { reject(); });
}

// Any mode text other than "Őstermelő módositás", including an empty one, counts as a new
// producer.
bool TForm5::newMode() {
    return run().producerEntryMode != QStringLiteral("Őstermelő módositás");
}

void TForm5::onShow() {
    // In change mode the title and the code come from load, so nothing is proposed here.
    if (!newMode()) return;
    setWindowTitle(run().producerEntryMode.isEmpty() ? newModeText : run().producerEntryMode);
    proposeCode();
}

void TForm5::proposeCode() {
    // The proposal is based on the o_kod values of ostermelo and read through ZQ31. It can match
    // an existing code, which save checks with codeTaken.
    field(QStringLiteral("O_KOD"))
        ->setText(proposedCode(data().query("ZQ31"), QStringLiteral("ostermelo"),
                               QStringLiteral("o_kod")));
}

// ZQ30 must already be on the producer's row. Every input is filled, including the ID and code
// inputs that the UPDATE uses. On a failure the message is shown here and false is returned so the
// caller does not show the screen.
bool TForm5::load() {
    const QString failed =
        QStringLiteral("Hiba51 az őstermelő módosítás Edit-ben való megjelenitésekor!");
    const bool loaded = guardQuietly(failed, [this] {
        setWindowTitle(run().producerEntryMode);
        const Query& q = data().query("ZQ30");
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            const QString& column = it.key();
            if (column == QLatin1String("O_SZIDO") || column == QLatin1String("O_ERVKELT") ||
                column == QLatin1String("O_ERVKELT1")) {
                showStored(it.value(), dateOrZeroDate(q.value(column)));
            } else if (column == QLatin1String("O_FHAT")) {
                // O_FHAT is shown as a whole number, so the bound integer in writeRow reads back
                // what was stored.
                showStored(it.value(), QString::number(q.integer(column)));
            } else {
                showStored(it.value(), q.text(column));
            }
        }
        m_notes->setPlainText(q.text(QStringLiteral("O_FELJEGYZ")));
    });
    if (!loaded) ui().message(failed);
    return loaded;
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed only on line edits, and every event is passed on to Screen's filter,
    // so none is consumed here.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return Screen::eventFilter(watched, event);
    const QString name = edit->objectName();
    if (event->type() == QEvent::FocusOut && name == QLatin1String("O_NEME")) {
        // A man's birth name is his name.
        if (edit->text() == QLatin1String("1")) {
            // This overwrites any birth name already typed; any value of O_NEME other than "1"
            // leaves that input unchanged.
            field(QStringLiteral("O_SZULNEV"))->setText(field(QStringLiteral("O_NEV"))->text());
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click replaces the whole text of the input.
        if (name == QLatin1String("O_CSGAZD1")) edit->setText(QStringLiteral("OCSG-"));
        if (name == QLatin1String("O_ERVKELT1")) edit->setText(QStringLiteral("2021.01.01"));
        if (name == QLatin1String("O_IGSZAM1")) edit->setText(QStringLiteral("NEBIH"));
    }
    return Screen::eventFilter(watched, event);
}

bool TForm5::refuse(const QString& message, QWidget* input) {
    ui().message(message);
    ui().focus(input);
    return false;
}

// The checks run in order and each runs only after all the ones above it have passed, so only one
// message appears per attempt.
bool TForm5::validate() {
    const auto text = [this](const char* column) {
        return field(QString::fromLatin1(column))->text();
    };
    struct Check {
        std::function<bool()> fails;
        const char* message;
        const char* focus;
    };
    const Check checks[] = {
        {[&] { return blank(text("O_NEV")); }, "Nincs megadva a neve!", "O_NEV"},
        {[&] { return blank(text("O_IRSZAM")); }, "Nincs megadva az irányitószám!", "O_IRSZAM"},
        {[&] { return text("O_IRSZAM").trimmed().size() < 4; },
         "Az irányitószám kevesebb mint 4 karakter!", "O_IRSZAM"},
        {[&] { return blank(text("O_HELYSEGNEV")); }, "Nincs megadva a helységnév!",
         "O_HELYSEGNEV"},
        {[&] { return blank(text("O_UTCA")); }, "Nincs megadva az utca!", "O_UTCA"},
        {[&] { return blank(text("O_ADOAZON")); }, "Nincs megadva az adóazonositó!", "O_ADOAZON"},
        {[&] { return blank(text("O_SZJA")); }, "Nincs megadva az szja!", "O_SZJA"},
        {[&] { return blank(text("O_SZULHELY")); }, "Nincs megadva a születési hely!",
         "O_SZULHELY"},
        {[&] { return blank(text("O_SZIDO")); }, "Nincs megadva a születési idő!", "O_SZIDO"},
        {[&] { return blank(text("O_ANYJA")); }, "Nincs megadva az anyja neve!", "O_ANYJA"},
        {[&] { return blank(text("O_NEME")); }, "Nincs megadva a neme!", "O_NEME"},
        {[&] { return blank(text("O_SZULNEV")); }, "Nincs megadva a születési neve!", "O_SZULNEV"},
        {[&] { return blank(text("O_FHAT")); }, "Nincs megadva a napok száma vagy nulla!",
         "O_FHAT"},
        {[&] {
             // Also a number too large for the column: refused here, not by the write.
             bool ok = false;
             // Worked example: "0" passes, "abc" is refused, and "3000000000" is refused because
             // it is above the 32-bit maximum bound in writeRow.
             const qint64 days = text("O_FHAT").trimmed().toLongLong(&ok);
             return !ok || days < 0 || days > std::numeric_limits<qint32>::max();
         },
         "Hibás szám vagy nullát adjon meg!", "O_FHAT"},
        {[&] {
             const QString community = text("O_KOZADOSZAM");
             // The community tax number may be left blank. If it is filled in, 7 characters are
             // refused and 8 or more pass.
             return !blank(community) && community.trimmed().size() < 8;
         },
         "Közösségi adószám kevesebb mint 8 karakter!", "O_KOZADOSZAM"},
        {[&] { return blank(text("O_ADOSZAM")); }, "Nincs megadva az adószáma!", "O_ADOSZAM"},
        {[&] { return !isDate(text("O_SZIDO")); }, "A születési idö dátum formátuma nem megfelelö!",
         "O_SZIDO"},
        {[&] { return text("O_ADOAZON").size() != 10; }, "Nem 10 hosszú számsor", "O_ADOAZON"},
        {[&] { return !passes(AdoazonEllenorzes, text("O_ADOAZON")); }, "Hibás adóazonositó",
         "O_ADOAZON"},
        {[&] { return text("O_ADOSZAM").size() != 11; }, "Kevesebb mint 11 hosszú számsor",
         "O_ADOSZAM"},
        {[&] { return !passes(AdoszamEllenorzes, text("O_ADOSZAM")); }, "Hibás adószám",
         "O_ADOSZAM"},
        {[&] { return !isDate(text("O_ERVKELT1")); },
         "Az érvényesség kezdete dátum formátuma nem megfelelö!", "O_ERVKELT1"},
        {[&] {
             // At least one of the three registry identifiers is needed; the message then puts the
             // cursor on O_FELIR.
             return blank(text("O_FELIR")) && blank(text("O_CSGAZD1")) && blank(text("O_IGSZAM1"));
         },
         "FELIR vagy OCSG vagy NÉBIH nem kitöltött!", "O_FELIR"},
        {[&] { return !blank(text("O_FELIR")) && text("O_FELIR").size() != 9; },
         "Nem 9 hosszú FELIR szám!", "O_FELIR"},
        {[&] { return !blank(text("O_FELIR")) && felir(text("O_FELIR")) != QLatin1String("0"); },
         "Hibás FELIR szám!", "O_FELIR"},
        {[&] { return !blank(text("O_CSGAZD1")) && text("O_CSGAZD1").size() != 13; },
         "Nem 13 hosszú OCSG szám!", "O_CSGAZD1"},
        {[&] { return !blank(text("O_CSGAZD1")) && ocsg(text("O_CSGAZD1")) != QLatin1String("0"); },
         "Hibás OCSG szám!", "O_CSGAZD1"},
        {[&] { return !blank(text("O_IGSZAM1")) && text("O_IGSZAM1").size() != 15; },
         "Nem 15 hosszú NÉBIH azonositó!", "O_IGSZAM1"},
        {[&] {
             return !blank(text("O_IGSZAM1")) && nebih(text("O_IGSZAM1")) != QLatin1String("0");
         },
         "Hibás NÉBIH azonositó!", "O_IGSZAM1"},
    };
    for (const Check& check : checks) {
        if (check.fails()) {
            QWidget* input = field(QString::fromLatin1(check.focus));
            // Every focus target in the list is on the "Adatok" page, so switching to it makes the
            // input visible before it gets focus.
            m_pages->setCurrentIndex(0);
            return refuse(QString::fromUtf8(check.message), input);
        }
    }
    return true;
}

bool TForm5::codeTaken() {
    // Codes of different lengths can make the proposal repeat an existing code; two producers
    // under one code would be mixed on every ticket.
    return registerCodeTaken(data(), producerRegister, field(QStringLiteral("O_KOD"))->text());
}

void TForm5::writeRow(bool insert) {
    // ZQ30 is closed and its SQL is replaced, so the query no longer holds the row that load read.
    Query& q = data().query("ZQ30");
    q.close();
    q.clearSql();
    if (insert) {
        QStringList columns;
        QStringList params;
        for (int i = 0; i < columnCount; ++i) {
            columns << QString::fromLatin1(writtenColumns[i].name);
            params << QStringLiteral(":p%1").arg(i + 1);
        }
        const QString comma = QStringLiteral(", ");
        // The columns are split into groups of 12, 12 and 12 (indexes 0–11, 12–23 and 24–35), and
        // the parameters use the same split, so :pN stays next to its column.
        q.addSql(QStringLiteral("INSERT INTO ostermelo (") + columns.mid(0, 12).join(comma) + ',');
        q.addSql(QStringLiteral("  ") + columns.mid(12, 12).join(comma) + ',');
        q.addSql(QStringLiteral("  ") + columns.mid(24).join(comma) + QStringLiteral(")"));
        q.addSql(QStringLiteral("  VALUES (") + params.mid(0, 12).join(comma) + ',');
        q.addSql(QStringLiteral("  ") + params.mid(12, 12).join(comma) + ',');
        q.addSql(QStringLiteral("  ") + params.mid(24).join(comma) + QStringLiteral(")"));
    } else {
        q.addSql(QStringLiteral("UPDATE ostermelo            "));
        // The SET list starts with the ID set to its own value so that each column line after it
        // can begin with a plain assignment; :p0 also selects the row.
        q.addSql(QStringLiteral("  SET ID_ostermelo  = :p0,  "));
        for (int i = 0; i < columnCount; ++i) {
            q.addSql(QStringLiteral("  %1 = :p%2%3")
                         .arg(QString::fromLatin1(writtenColumns[i].name))
                         .arg(i + 1)
                         .arg(i + 1 < columnCount ? QStringLiteral(",") : QString()));
        }
        q.addSql(QStringLiteral(" WHERE ID_ostermelo = :p0   "));
        q.bindText(QStringLiteral("p0"), field(QStringLiteral("ID_OSTERMELO"))->text());
    }
    // Insert and update bind the same way. Worked example: "o_Nev" becomes "O_NEV", whose input
    // gives :p2, and O_FELJEGYZ comes from the notes box.
    for (int i = 0; i < columnCount; ++i) {
        const QString param = QStringLiteral("p%1").arg(i + 1);
        const QString column = QString::fromLatin1(writtenColumns[i].name).toUpper();
        const QString value =
            column == QLatin1String("O_FELJEGYZ") ? m_notes->toPlainText() : field(column)->text();
        switch (writtenColumns[i].kind) {
            case Kind::Text:
                q.bindText(param, value);
                break;
            case Kind::Date:
                q.bindDate(param, value);
                break;
            case Kind::Number:
                // O_SZJA is the only Number column; save checks it with numbersValid before the
                // write.
                q.bindNumber(param, value);
                break;
            case Kind::Integer:
                q.bindInt(param, toInteger(value));
                break;
            case Kind::CardEnd:
                // A new producer's card validity starts out as the empty date of the register.
                if (insert) {
                    // A new row gets 1900-01-01 whatever was typed; a change writes the typed
                    // date.
                    q.bindDate(param, QDate(1900, 1, 1));
                } else {
                    q.bindDate(param, value);
                }
                break;
        }
    }
    q.execSql();
}

void TForm5::save() {
    // The checks run from cheapest to most costly: text checks first, then the database lookup for
    // a new code, then the number check.
    if (!textsStorable() || !validate()) return;
    const bool insert = newMode();
    if (insert && codeTaken()) {
        // The proposal can hit an existing code when codes of different lengths exist ("10"
        // after "9"); the code then opens for typing so the user can give a free one.
        QLineEdit* code = field(QStringLiteral("O_KOD"));
        // The code input is unlocked only when the proposed code collides, so normally the user
        // cannot type over it.
        code->setReadOnly(false);
        code->setEnabled(true);
        refuse(QStringLiteral("A(z) \"%1\" kódú őstermelő már létezik, az új őstermelő nem "
                              "rögzíthető! Adjon meg egy szabad kódot.")
                   .arg(code->text()),
               code);
        return;
    }
    // Returning here leaves the screen open with nothing written.
    if (!numbersValid({field(QStringLiteral("O_SZJA"))})) return;
    const bool written =
        runWrite(app(), QStringLiteral("Hiba54: az append vagy edit közben az östermelöben!"),
                 insert ? QStringLiteral("Hiba52: Újban, INSERT az östermelöben ")
                        : QStringLiteral("Hiba53: Módositás, Update a östermelöben "),
                 [this, insert] {
                     writeRow(insert);
                     // This runs only after writeRow returns without throwing, so the remembered
                     // code is always one that was written.
                     run().rememberedProducerCode = field(QStringLiteral("O_KOD"))->text();
                 });
    // The list is reloaded and the signal sent even when the write failed, so the producer list
    // shows the table as it now stands.
    TForm4::reload(app());
    Q_EMIT orderLineChanged(QStringLiteral("Őstermelő lista, \"Név\" szerint"));
    if (written) accept();  // a failed write keeps the screen open with what was typed
}
