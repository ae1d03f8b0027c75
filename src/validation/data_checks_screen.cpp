/*
 * Builds the data-checks screen: two audit tabs that collect rows into the shared query ZQ20 and
 * then scan them for findings, and an "Adatok" tab whose four sub-pages each check one typed
 * identifier. The payment period defaults to the working year when the screen is built and again
 * on every show. An audit page's "Ellenörzés" is enabled only after that page has collected, and
 * collecting on either page disables both checks, because ZQ20 holds one collection at a time.
 * Identifier checks test the input's length first, then call the functions of identifiers.h, which
 * throw ConversionError on a non-digit where they read one; a failure beeps, then writes the bold
 * result label.
 */
#include "validation/data_checks_screen.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/grid_binding.h"
#include "ui/list_screen.h"
#include "ui/navigator.h"
#include "ui/widgets.h"
#include "validation/identifiers.h"

namespace {

// The object name lets the label be reached with findChild.
QLabel* namedLabel(const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

// The display format is the same "yyyy.MM.dd" form that the date texts use, for example in
// daysSince1867.
QDateEdit* periodPicker(const QString& name) {
    auto* picker = new QDateEdit;
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    picker->setCalendarPopup(true);
    return picker;
}

// The hourglass for the length of a check over a large year.
struct WaitCursor {
    // Sets the override cursor on construction and restores it in the destructor, so the cursor
    // comes back even if the call inside the scope throws; copying is deleted so each set has
    // exactly one restore.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

TForm14::TForm14(App& app, QWidget* parent)
    : Screen(app, QStringLiteral("TForm14"), QStringLiteral("Ellenörzés"), parent) {
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->addTab(buildTicketPage(), QStringLiteral("Felvásárlási jegy"));
    m_pages->addTab(buildDataPage(), QStringLiteral("Adatok"));
    m_pages->addTab(buildProducerPage(), QStringLiteral("Östermelö"));
    // This must follow the tab construction: buildTicketPage creates m_fromDate and m_toDate,
    // which are null before it runs.
    setPeriodToThisYear();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
}

// Resets the period on every show, so a period typed during an earlier visit is not kept.
void TForm14::onShow() {
    setPeriodToThisYear();
}

void TForm14::setPeriodToThisYear() {
    // For a working year of 2024 the period becomes 2024.01.01 to 2024.12.31.
    const int year = workingYear(run());
    m_fromDate->setDate(QDate(year, 1, 1));
    m_toDate->setDate(QDate(year, 12, 31));
}

QWidget* TForm14::buildTicketPage() {
    auto* top = new QWidget;
    auto* rows = new QVBoxLayout(top);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(new QLabel(QStringLiteral("Adat ellenörzés az felvásárlási jegyen adatain:")));
    rows->addWidget(new QLabel(QStringLiteral("Fizetési határidő:")));
    m_fromDate = periodPicker(QStringLiteral("fromDate"));
    m_toDate = periodPicker(QStringLiteral("toDate"));
    auto* period = new QHBoxLayout;
    period->addWidget(m_fromDate);
    period->addWidget(new QLabel(QStringLiteral("-tól")));
    period->addWidget(m_toDate);
    period->addWidget(new QLabel(QStringLiteral("-ig")));
    period->addStretch();
    rows->addLayout(period);
    enableEnterNavigation({m_fromDate, m_toDate});
    // The ticket page starts with an empty report; its collect step is collectTickets and its
    // check is the free function ticketFindings.
    return buildAuditPage(top, m_tickets, QStringLiteral("ticketFindings"), QString(),
                          &TForm14::collectTickets, ticketFindings);
}

QWidget* TForm14::buildProducerPage() {
    // No top widget, and the report starts with the header line "Hiba üzenet" until the first
    // check replaces the text.
    return buildAuditPage(nullptr, m_producers, QStringLiteral("producerFindings"),
                          QStringLiteral("Hiba üzenet\n"), &TForm14::collectProducers,
                          producerFindings);
}

// Both audit pages bind their grid and navigator to the same ZQ20 object, so each grid shows
// whatever was collected last, whichever page collected it.
QWidget* TForm14::buildAuditPage(QWidget* top, AuditPage& page, const QString& reportName,
                                 const QString& initialReport, void (TForm14::*collectRows)(),
                                 Findings (*findings)(Database&, const Collection&)) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    if (top) layout->addWidget(top);

    Query& rows = data().query("ZQ20");
    auto* grid = new QTableView;
    grid->setObjectName(QStringLiteral("gridZQ20"));
    bindGrid(grid, rows);
    layout->addWidget(grid, 1);
    layout->addWidget(new Navigator(rows, ui(), Navigator::Buttons::Moving));

    // runCheck writes the findings into this editor through the pointer stored in the page.
    page.report = new QPlainTextEdit(initialReport);
    page.report->setObjectName(reportName);
    page.report->setReadOnly(true);
    page.report->setLineWrapMode(QPlainTextEdit::NoWrap);
    page.report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page.report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(page.report, 1);

    auto* collectButton = new QPushButton(QStringLiteral("Kigyüjtés"));
    page.check = new QPushButton(QStringLiteral("Ellenörzés"));
    page.check->setEnabled(false);  // until the page has collected its rows
    auto* cancelButton = new QPushButton(QStringLiteral("Mégsem"));
    // Calls the page's collect member on this screen.
    onClick(collectButton, [this, collectRows] { (this->*collectRows)(); });
    // The page is captured by reference; it is m_tickets or m_producers, a member of this screen,
    // so it lives as long as the button.
    onClick(page.check, [this, &page, findings] { runCheck(page, findings); });
    onClick(cancelButton, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(collectButton);
    buttons->addWidget(page.check);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    return widget;
}

void TForm14::collectTickets() {
    collectFor(m_tickets, ticketCollection(m_fromDate->date(), m_toDate->date(), run().buyerCode));
}

void TForm14::collectProducers() {
    collectFor(m_producers, producerCollection());
}

void TForm14::collectFor(AuditPage& page, const Collection& collection) {
    // ZQ20 is shared: once it holds this page's rows, the other page has nothing of its own to
    // check until it collects again.
    m_tickets.check->setEnabled(false);
    m_producers.check->setEnabled(false);
    // If collect throws, both checks stay disabled and page.collection keeps its previous value.
    collect(data().query("ZQ20"), collection);
    // The statement and parameters are kept, because the check runs them again on its own cursor
    // rather than walking ZQ20.
    page.collection = collection;
    page.check->setEnabled(true);
}

// The findings run under the hourglass. The report is shown before any failure is rethrown, so a
// failed run still leaves the text built up to that point.
void TForm14::runCheck(AuditPage& page, Findings (*findings)(Database&, const Collection&)) {
    Findings result;
    {
        // The inner braces end the wait cursor before the report is written and before the
        // rethrow.
        WaitCursor wait;
        result = findings(data().database(), page.collection);
    }
    page.report->setPlainText(result.text);
    if (result.failure) std::rethrow_exception(result.failure);
}

// Builds four check sub-pages. Only the days page asks buildCheckPage for its field grid, so it
// can add the birth date and two display rows below the input.
QWidget* TForm14::buildDataPage() {
    auto* checks = new QTabWidget;
    checks->setObjectName(QStringLiteral("dataChecks"));

    checks->addTab(
        buildCheckPage(QStringLiteral("Adószám: "), QStringLiteral("taxNumber"), m_taxNumber,
                       QStringLiteral("taxNumberResult"), QStringLiteral("Üzenet:"),
                       m_taxNumberResult, &TForm14::checkTaxNumber),
        QStringLiteral("Adószám"));
    checks->addTab(buildCheckPage(QStringLiteral("Adóazonositó: "), QStringLiteral("taxId"),
                                  m_taxId, QStringLiteral("taxIdResult"),
                                  QStringLiteral("Üzenet: "), m_taxIdResult, &TForm14::checkTaxId),
                   QStringLiteral("Adóazonositó"));
    checks->addTab(buildCheckPage(QStringLiteral("TAJ: "), QStringLiteral("taj"), m_taj,
                                  QStringLiteral("tajResult"), QStringLiteral("Üzenet: "),
                                  m_tajResult, &TForm14::checkTaj),
                   QStringLiteral("TAJ"));

    // Remains null unless buildCheckPage receives its address, as it does for the days page just
    // below.
    QGridLayout* grid = nullptr;
    QWidget* days =
        buildCheckPage(QStringLiteral("Adóazonositója:"), QStringLiteral("daysTaxId"), m_daysTaxId,
                       QStringLiteral("daysResult"), QStringLiteral("Üzenet:"), m_daysResult,
                       &TForm14::checkDays, &grid);
    // The birth date starts at 1900.01.01, which is 12053 days after 1867.01.01: 33 years of 365
    // days plus 8 leap days, 1868 through 1896.
    m_birthDate = new QDateEdit(QDate(1900, 1, 1));
    m_birthDate->setObjectName(QStringLiteral("birthDate"));
    m_birthDate->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    m_birthDate->setCalendarPopup(true);
    m_dayCount = namedLabel(QStringLiteral("dayCount"), QStringLiteral("-"));
    m_taxIdDays = namedLabel(QStringLiteral("taxIdDays"), QStringLiteral("-"));
    auto* birthDateCaption = new QLabel(QStringLiteral("Születési ideje: "));
    birthDateCaption->setBuddy(m_birthDate);
    grid->addWidget(birthDateCaption, 1, 0);
    grid->addWidget(m_birthDate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Eltelt napok száma 1867.01.01-től: ")), 2, 0);
    grid->addWidget(m_dayCount, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Adóazonositó alapján: ")), 3, 0);
    grid->addWidget(m_taxIdDays, 3, 1);
    // buildCheckPage skips its own Enter navigation when a grid is requested, so the days page
    // registers both of its inputs here.
    enableEnterNavigation({m_daysTaxId, m_birthDate});
    checks->addTab(days, QStringLiteral("Napok"));

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checks);
    return page;
}

// input and result are out-parameters: they set the screen's member pointers for the checks to
// read.
QWidget* TForm14::buildCheckPage(const QString& label, const QString& inputName, QLineEdit*& input,
                                 const QString& resultName, const QString& initialResult,
                                 QLabel*& result, void (TForm14::*check)(), QGridLayout** grid) {
    auto* page = new QWidget;
    auto* fields = new QGridLayout;
    input = new QLineEdit;  // no key filter, no length limit: the check reports what is wrong
    input->setObjectName(inputName);
    auto* caption = new QLabel(label);
    caption->setBuddy(input);
    fields->addWidget(caption, 0, 0);
    fields->addWidget(input, 0, 1);
    // When the caller takes the grid, it also takes over the Enter navigation for the page.
    if (grid)
        *grid = fields;
    else
        enableEnterNavigation({input});

    result = namedLabel(resultName, initialResult);
    QFont bold = result->font();
    bold.setBold(true);
    result->setFont(bold);

    auto* checkButton = new QPushButton(QStringLiteral("Ellenörzés"));
    auto* closeButton = new QPushButton(QStringLiteral("Bezárás"));
    onClick(checkButton, [this, check] { (this->*check)(); });
    onClick(closeButton, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(checkButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addWidget(result);
    layout->addStretch();
    layout->addLayout(buttons);
    return page;
}

void TForm14::fail(QLabel* result, const QString& text) {
    ui().beep();
    result->setText(text);
}

void TForm14::checkTaxNumber() {
    const QString text = m_taxNumber->text();
    // Example: the digits 1234567 weighted 9,7,3,1,9,7,3 sum to 144; 144 % 10 is 4 and (10 - 4) %
    // 10 is 6, so "12345676-1-42" passes. A non-digit among the first eight characters throws
    // ConversionError, and characters after the eighth are not read.
    if (text.size() != 11 && text.size() != 13) {
        fail(m_taxNumberResult, QStringLiteral("Hibaüzenet: Nem 11 vagy 13 hosszú számsor"));
        return;
    }
    // The hyphenated form 12345678-1-42 shares its first eight characters with the plain one,
    // and only those take part in the check.
    if (AdoszamEllenorzes(text))
        m_taxNumberResult->setText(QStringLiteral("Az adószám rendben"));
    else
        fail(m_taxNumberResult, QStringLiteral("Hibaüzenet: Hibás adószám"));
}

void TForm14::checkTaxId() {
    const QString text = m_taxId->text();
    // Example "8414071236": the first nine digits weighted 1 to 9 sum to 127, and 127 % 11 is 6,
    // which matches the tenth digit. A remainder of 10 always fails.
    if (text.size() != 10) {
        fail(m_taxIdResult, QStringLiteral("Hibaüzenet: Nem 10 hosszú számsor"));
        return;
    }
    if (AdoazonEllenorzes(text))
        m_taxIdResult->setText(QStringLiteral("Az azóazonositó rendben"));
    else
        fail(m_taxIdResult, QStringLiteral("Hibaüzenet: Hibás adóazonositó"));
}

void TForm14::checkTaj() {
    QString text = m_taj->text();
    // Example "123456788": the first eight digits weighted 3,7,3,7 and so on sum to 188, and 188 %
    // 10 is 8, which matches the ninth digit.
    if (text.size() != 9 && text.size() != 11) {
        fail(m_tajResult, QStringLiteral("Hibaüzenet: Nem 9 vagy 11 hosszú számsor"));
        return;
    }
    // The grouped form "123 456 788": three groups of three with one separator between them.
    if (text.size() == 11) text = text.mid(0, 3) + text.mid(4, 3) + text.mid(8, 3);
    // In the 11-character form, the characters at positions 4 and 8 are dropped whatever they are,
    // so "123-456-788" is accepted like "123 456 788".
    if (TAJEllenorzes(text))
        m_tajResult->setText(QStringLiteral("A TAJ rendben"));
    else
        fail(m_tajResult, QStringLiteral("Hibaüzenet: Hibás TAJ"));
}

void TForm14::checkDays() {
    const QString text = m_daysTaxId->text();
    const QString birthDate = m_birthDate->date().toString(QStringLiteral("yyyy.MM.dd"));
    // Both display lines follow every press, whatever the length of the input.
    m_taxIdDays->setText(text.mid(1, 5));
    m_dayCount->setText(QString::number(daysSince1867(birthDate)));
    if (text.size() != 10) {
        fail(m_daysResult, QStringLiteral("Hibaüzenet: Nem 10 hosszú számsor !"));
        return;
    }
    // Compares the birth date's day count with the integer in characters 2 to 6, which may carry a
    // sign. If those characters are not a number, ConversionError is thrown after both display
    // lines have already been updated.
    if (ElteltNapEllenorzes(text, birthDate))
        m_daysResult->setText(
            QStringLiteral("Az adóazonositó és születési dátum összevetése rendben"));
    else
        fail(m_daysResult, QStringLiteral("Hibaüzenet: Az adóazonositó és/vagy szül.dátum hiba !"));
}
