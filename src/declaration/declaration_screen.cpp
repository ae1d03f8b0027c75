/*
 * Lets the user pick one calendar month of the current buyer, collect its declaration files and
 * print the list of payments. Collect and Print start disabled. The period must pass checkPeriod,
 * through OK or by leaving the to-date, before Collect is enabled, and any date change disables
 * both again. collect writes the files behind a progress dialog and then enables Print, which
 * reloads ZQ20 in a printable shape and starts the report. ZQ20 is bound to the grid and shared
 * with declaration::collect, so both actions change what the grid holds.
 */
#include "declaration/declaration_screen.h"
#include "ui/list_screen.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/value.h"
#include "declaration/line_file.h"
#include "ui/folders.h"
#include "ui/grid_binding.h"
#include "ui/navigator.h"
#include "ui/report_request.h"
#include "ui/widgets.h"

namespace {
// The producers' sums of the month, as collected and as printed.
const QList<GridColumn> gridColumns = {{"f_ostermkod", "Őstermelő kód", 110},
                                       {"kifizetett", "Kifizetett", 120}};

// The fixed texts of the screen, top to bottom, under the heading that names the form.
const QString heading = QStringLiteral("NAV 2408M nyomtatványhoz  adatok kiexportálása. ");
const QString fileExample = QStringLiteral("pl:  2408M_202408_8123456789.imp");
const char* const helpTexts[] = {
    "Fizetési dátum szerint",
    "Kifizetett összeg  a bevallás 401. sorba kerül beirásra.",
    " Az adólevonás elmaradás oka (Bevallás 402.sor) = 1  (mert östermelö)",
    "Csak dátumot figyel. (Ha nem volt nyomtatva akkor is bevallásba kerül)",
    "Kigyüjtés ismételhetö.",
};

// Without auto-default, a focused button does not become the default, so Enter is left to the
// screen's Enter navigation.
QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

// Shows dates in the same yyyy.mm.dd shape that the declaration functions read by character
// position.
QDateEdit* makeDate(const QString& name, QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    edit->setCalendarPopup(true);
    return edit;
}
}  // namespace

TForm11::TForm11(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm11"),
             QStringLiteral("NAV 2308M adat importnak a létrehozása"), parent) {
    // Read once per screen, so a changed setting applies only to a screen built afterwards.
    m_column = declaration::amountColumnFromSettings(app);
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(heading, this);
    m_heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(m_heading);
    // The help texts are UTF-8 literals, hence fromUtf8.
    for (const char* text : helpTexts) layout->addWidget(new QLabel(QString::fromUtf8(text), this));

    auto* period = new QHBoxLayout;
    m_from = makeDate(QStringLiteral("fromDate"), this);
    m_to = makeDate(QStringLiteral("toDate"), this);
    auto* ok = makeButton(QStringLiteral("OK"), this);
    period->addWidget(new QLabel(QStringLiteral("Bevallási idöszak: "), this));
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("-tól"), this));
    period->addWidget(m_to);
    period->addWidget(new QLabel(QStringLiteral("-ig"), this));
    period->addWidget(ok);
    period->addStretch();
    layout->addLayout(period);

    auto* names = new QGridLayout;
    names->addWidget(new QLabel(QStringLiteral("Csoportos importhoz a név:  "), this), 0, 0);
    names->addWidget(new QLabel(QStringLiteral("pl.: 2408M_20240101_0131.bat"), this), 0, 1);
    names->addWidget(new QLabel(QStringLiteral("Egyedi  importhoz a  név:"), this), 1, 0);
    m_fileExample = new QLabel(fileExample, this);
    names->addWidget(m_fileExample, 1, 1);
    names->addWidget(new QLabel(QStringLiteral("Nyomtatvány"), this), 2, 1);
    names->addWidget(new QLabel(QStringLiteral("Hónap"), this), 2, 2);
    names->addWidget(new QLabel(QStringLiteral("Adóazonositója"), this), 2, 3);
    // The month folders of the open working folder.
    const QString januaryFolder = QDir::toNativeSeparators(
        declaration::monthFolder(app.workFolder(), QStringLiteral("2024.01.01")));
    // monthFolder ends with "<mm>/", so chopped(3) drops the month and its separator:
    // "C:\work\01\" shows as "C:\work\".
    names->addWidget(
        new QLabel(QStringLiteral("Adatok könyvtára: %1 + hónap").arg(januaryFolder.chopped(3)),
                   this),
        3, 0);
    names->addWidget(new QLabel(QStringLiteral("pl:   ") + januaryFolder, this), 3, 1);
    names->addWidget(new QLabel(QStringLiteral("( Könytárnak létezni kell )"), this), 3, 2, 1, 2);
    layout->addLayout(names);

    auto* folderLine = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setReadOnly(true);
    auto* folderLabel = new QLabel(QStringLiteral("Ide kerülnek az adatok:"), this);
    folderLabel->setBuddy(m_folder);
    folderLine->addWidget(folderLabel);
    folderLine->addWidget(m_folder, 1);
    layout->addLayout(folderLine);
    m_formFiles = new QLabel(this);
    m_formFiles->setObjectName(QStringLiteral("formFiles"));
    m_formFiles->setWordWrap(true);
    m_formFiles->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_formFiles);

    Query& rows = data().query("ZQ20");
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gridZQ20"));
    bindGrid(m_grid, rows, gridColumns);
    layout->addWidget(m_grid, 1);
    layout->addWidget(new Navigator(rows, ui(), Navigator::Buttons::Moving, this));

    auto* buttons = new QHBoxLayout;
    m_collect = makeButton(QStringLiteral("Kigyüjtés"), this);
    m_print = makeButton(QStringLiteral("Nyomtatás"), this);
    auto* cancel = makeButton(QStringLiteral("Mégsem"), this);
    // Both stay disabled until checkPeriod accepts a period; Print is enabled only after collect
    // has written its files.
    m_collect->setEnabled(false);
    m_print->setEnabled(false);
    for (QPushButton* b : {m_collect, m_print, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(760, 620);

    connect(m_from, &QDateEdit::dateChanged, this, [this] { periodChanged(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { periodChanged(); });
    // The filter checks the period whenever focus leaves the to-date; see eventFilter.
    m_to->installEventFilter(this);
    onClick(ok,
            [this] { checkPeriod(QStringLiteral("Hiba112! Csak egy hónap intervallum lehet.")); });
    onClick(m_collect, [this] { collect(); });
    onClick(m_print, [this] { print(); });
    onClick(cancel, [this] { reject(); });
    enableEnterNavigation({m_from, m_to, ok, m_collect, m_print, cancel});
}

// The default period is the whole working year, which checkPeriod rejects, so the user must narrow
// it to one month before Collect is enabled.
void TForm11::onShow() {
    // The grid starts empty.
    data().query("ZQ20").reopen(QStringLiteral("SELECT * FROM fjsor WHERE s_bszam = :p1"),
                                {{QStringLiteral("p1"), Value::text(QStringLiteral(" "))}});
    const int year = workingYear(run());
    m_from->setDate(QDate(year, 1, 1));
    m_to->setDate(QDate(year, 12, 31));
    periodChanged();
    // The form texts follow January's year until a period is checked.
    showForm(declaration::formId(m_from->date()));
}

void TForm11::showForm(const QString& form) {
    // Replaces the "2408M" placeholder in the fixed texts, e.g. with "2608M" for a 2026 period.
    m_heading->setText(QString(heading).replace(QStringLiteral("2408M"), form));
    m_fileExample->setText(QString(fileExample).replace(QStringLiteral("2408M"), form));
}

bool TForm11::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_to && event->type() == QEvent::FocusOut) {
        // Leaving for another input of the screen; not a popup or another window.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to the calendar popup or to another window is skipped, so opening the popup
        // or switching windows raises no error.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            guard(ui(), [this] {
                checkPeriod(QStringLiteral("Hiba111! Csak egy hónap intervallum lehet."));
            });
    }
    // The event is always passed on, so the focus change goes ahead even when the period is
    // refused.
    return Screen::eventFilter(watched, event);
}

QString TForm11::fromText() const {
    return dateText(m_from->date());
}

QString TForm11::toText() const {
    return dateText(m_to->date());
}

// Any date change drops the last check's result: the listed files are cleared and both actions
// stay disabled until the next check.
void TForm11::periodChanged() {
    m_formFiles->clear();
    m_collect->setEnabled(false);
    m_print->setEnabled(false);
}

bool TForm11::checkPeriod(const QString& message) {
    // The period is stored before it is validated, so a refused period also replaces m_periodFrom
    // and m_periodTo; Collect stays disabled in that case.
    m_periodFrom = fromText();
    m_periodTo = toText();
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    // One calendar month: the same year and month, and the from-date not after the to-date.
    if (from.year() != to.year() || from.month() != to.month() || from > to) {
        ui().beep();
        ui().message(message);
        return false;
    }
    m_folder->setText(
        QDir::toNativeSeparators(declaration::monthFolder(app().workFolder(), m_periodFrom)));
    const QString form = declaration::formId(from);
    // "2024.08.01" gives "202408", the month text the file names use.
    const QString yearMonth = m_periodFrom.left(4) + m_periodFrom.mid(5, 2);
    showForm(form);
    m_formFiles->setText(
        QStringLiteral("Nyomtatvány: %1. Import fájlok: %1%2_<adóazonosító>.imp, a havi bevallás "
                       "XML-je az online kitöltéshez: %1_%2_<adószám>.xml")
            .arg(form, yearMonth));
    m_collect->setEnabled(true);
    return true;
}

void TForm11::collect() {
    // folderReady decides about the month folder; when it refuses, nothing is read or written.
    if (!folderReady(ui(), declaration::monthFolder(app().workFolder(), m_periodFrom))) return;
    // Print is switched off first, so if collecting or writing throws, Print stays off until a
    // collection has been written.
    m_print->setEnabled(false);
    const QString from = m_periodFrom;
    const QString to = m_periodTo;
    // Throws before any file is written when a value or the form XML is refused.
    const declaration::Collection collection = declaration::collect(app(), from, to, m_column);
    m_total = collection.total;
    // A month of a large buyer is thousands of files: show how far the writing is.
    QProgressDialog progress(QStringLiteral("Import fájlok írása..."), QString(), 0,
                             int(collection.files.size()) + 2, this);
    // Window-modal keeps input away from the screen while writing, and the dialog appears only if
    // writing takes over 500 ms. Its maximum counts the import files plus the group list and the
    // form XML.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    declaration::writeCollection(collection, [&progress](int written, int total) {
        // Updates on every hundredth file and on the last one, e.g. with a total of 252 at 100,
        // 200 and 252. User input is excluded, so no other action can start during the write.
        if (written % 100 != 0 && written != total) return;
        progress.setValue(written);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    m_print->setEnabled(true);
    // An empty form XML path means the month had no payment to declare.
    m_formFiles->setText(
        collection.formXml.path.isEmpty()
            ? QStringLiteral(
                  "A hónapban nincs bevallandó kifizetés: import fájl és XML nem készült.")
            : QStringLiteral("Elkészült %1 import fájl, és a havi bevallás XML-je az online "
                             "kitöltéshez: %2")
                  .arg(collection.files.size())
                  .arg(QDir::toNativeSeparators(collection.formXml.path)));
    // Skipped codes got no file, but their sums are still in the total.
    if (!collection.skippedCodes.isEmpty())
        ui().message(
            QStringLiteral("Nem készült import fájl az alábbi őstermelő kódokhoz, mert nincs "
                           "ilyen őstermelő, vagy az adóazonosítója nem 10 számjegy: %1\n"
                           "Kérem javítsa az őstermelő adatait, és ismételje meg a kigyűjtést!")
                .arg(collection.skippedCodes.join(QStringLiteral(", "))));
}

// Rebuilds ZQ20 for the report, grouped by code and producer data and ordered by name. The LEFT
// JOIN keeps codes without a producer row in the list.
void TForm11::print() {
    Query& rows = data().query("ZQ20");
    rows.close();
    rows.clearSql();
    rows.addSql(QStringLiteral("SELECT f_ostermkod, ") + declaration::amountSum(m_column) +
                QStringLiteral(" AS m_vetelar, o_nev, o_felir, o_Adoazon"));
    rows.addSql(QStringLiteral("FROM fjfej LEFT JOIN ostermelo ON f_ostermkod = o_kod"));
    rows.addSql(QStringLiteral("WHERE (f_fizkelt >= :p1 AND f_fizkelt <= :p2) AND (f_akod = :p3)"));
    rows.addSql(QStringLiteral("GROUP BY f_ostermkod, o_nev, o_felir, o_Adoazon ORDER BY o_nev"));
    // Uses the period of the last accepted check, the one the last collection used, since any date
    // change disables Print.
    rows.bindDate(QStringLiteral("p1"), m_periodFrom);
    rows.bindDate(QStringLiteral("p2"), m_periodTo);
    rows.bindText(QStringLiteral("p3"), run().buyerCode);
    rows.open();
    openCurrentBuyer(app());
    QVariantMap& variables = data().reportVariables();
    // m_total comes from the last collection, which the disabled Print button requires before
    // printing.
    variables[QStringLiteral("v_osszesen")] = m_total;
    variables[QStringLiteral("v_tol")] = m_periodFrom;
    variables[QStringLiteral("v_ig")] = m_periodTo;
    reportRequest(app(), ReportComponent::frNyomtat, QStringLiteral("FjLista3.frf"), false);
}
