/*
 * Drives the check screen TForm14 through its widgets and records what the app's recording UI saw.
 * The fixture builds an AppFixture first and then the screen from its app. Helpers then find the
 * "Adatok" tab, one of its four sub-pages, a button by caption or a widget by object name. Each
 * check types into a line edit, clicks "Ellenörzés" and reads the matching result label, while
 * beeps, messages and errors are counted on m_ui. Later tests cover the clock-dependent period
 * dates, closing, Enter handling and opening the screen from the main window's menu.
 */
#include "validation/data_checks_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

#include "app/menu_screens.h"
#include "data/clock.h"
#include "support/app_fixture.h"
#include "ui/main_window.h"

namespace {

// Linear search by visible tab text: the first matching tab wins, and nullptr comes back when no
// tab matches, including on an empty tab widget.
QWidget* tabByText(QTabWidget* tabs, const QString& text) {
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == text) return tabs->widget(i);
    return nullptr;
}

class DataChecksScreenTest : public ::testing::Test {
protected:
    // A sub-page of "Adatok" by its tab text.
    QWidget* subPage(const QString& tab) {
        // findChild returns the first QTabWidget it finds, which here is taken as the screen's
        // top-level pages; the nested sub-page tabs are then searched only inside the "Adatok"
        // page.
        QWidget* data = tabByText(m_screen.findChild<QTabWidget*>(), QStringLiteral("Adatok"));
        if (!data) return nullptr;
        return tabByText(data->findChild<QTabWidget*>(), tab);
    }
    // Only the given sub-page's buttons are searched, because every check page carries its own
    // "Ellenörzés" and "Bezárás" with the same captions.
    QPushButton* button(const QString& tab, const QString& caption) {
        for (QPushButton* b : subPage(tab)->findChildren<QPushButton*>())
            if (b->text() == caption) return b;
        return nullptr;
    }
    // Every object name used here is plain ASCII, so Latin-1 conversion is enough.
    template <class W>
    W* widget(const char* name) {
        return m_screen.findChild<W*>(QString::fromLatin1(name));
    }
    // Types `text` into the sub-page's input, presses "Ellenörzés" and reads the result line.
    QString check(const QString& tab, const char* name, const QString& text) {
        const QString input = QString::fromLatin1(name);
        m_screen.findChild<QLineEdit*>(input)->setText(text);
        button(tab, QStringLiteral("Ellenörzés"))->click();
        // The result label is named after the input plus "Result", so "taxNumber" gives
        // "taxNumberResult"; the Napok page is the exception, with its "daysTaxId" input reporting
        // to "daysResult".
        const QString result = input == QLatin1String("daysTaxId")
                                   ? QStringLiteral("daysResult")
                                   : input + QStringLiteral("Result");
        return m_screen.findChild<QLabel*>(result)->text();
    }

    // Declaration order matters: m_f must be built before m_screen, whose initializer calls
    // m_f.app().
    AppFixture m_f;
    // Alias of the fixture's recording UI, where beeps, messages, errors and modal hooks are
    // gathered.
    RecordingUi& m_ui = m_f.ui;
    TForm14 m_screen{m_f.app()};
};

TEST_F(DataChecksScreenTest, ShowsTheFourCheckPagesWithTheirInitialLines) {
    EXPECT_EQ(m_screen.objectName(), QStringLiteral("TForm14"));
    EXPECT_EQ(m_screen.windowTitle(), QStringLiteral("Ellenörzés"));
    QWidget* data = tabByText(m_screen.findChild<QTabWidget*>(), QStringLiteral("Adatok"));
    ASSERT_NE(data, nullptr);
    auto* checks = data->findChild<QTabWidget*>();
    ASSERT_NE(checks, nullptr);
    ASSERT_EQ(checks->count(), 4);
    EXPECT_EQ(checks->tabText(0), QStringLiteral("Adószám"));
    EXPECT_EQ(checks->tabText(1), QStringLiteral("Adóazonositó"));
    EXPECT_EQ(checks->tabText(2), QStringLiteral("TAJ"));
    EXPECT_EQ(checks->tabText(3), QStringLiteral("Napok"));

    // The expected initial texts differ only in a trailing blank ("Üzenet:" vs "Üzenet: "), and
    // the test pins each one exactly.
    const std::pair<const char*, const char*> results[] = {{"taxNumberResult", "Üzenet:"},
                                                           {"taxIdResult", "Üzenet: "},
                                                           {"tajResult", "Üzenet: "},
                                                           {"daysResult", "Üzenet:"}};
    for (const auto& [name, text] : results) {
        auto* line = widget<QLabel>(name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_EQ(line->text(), QString::fromUtf8(text)) << name;
        EXPECT_TRUE(line->font().bold()) << name;
    }
    // The captions as shown, each naming its input (nullptr: a display line's caption).
    const std::pair<const char*, const char*> captions[] = {
        {"Adószám: ", "taxNumber"},
        {"Adóazonositó: ", "taxId"},
        {"TAJ: ", "taj"},
        {"Adóazonositója:", "daysTaxId"},
        {"Születési ideje: ", "birthDate"},
        {"Eltelt napok száma 1867.01.01-től: ", nullptr},
        {"Adóazonositó alapján: ", nullptr},
    };
    // The last label with matching text is kept. A caption tied to an input must have that input
    // as its buddy, while display-line captions only have to exist.
    for (const auto& [text, input] : captions) {
        QLabel* caption = nullptr;
        for (QLabel* l : m_screen.findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(text)) caption = l;
        ASSERT_NE(caption, nullptr) << text;
        if (input) {
            ASSERT_NE(caption->buddy(), nullptr) << text;
            EXPECT_EQ(caption->buddy()->objectName(), QString::fromLatin1(input)) << text;
        }
    }
    // Before any check both count lines show "-" and the birth date starts at 1900-01-01, the date
    // that the empty-text days case below relies on.
    EXPECT_EQ(widget<QLabel>("dayCount")->text(), QStringLiteral("-"));
    EXPECT_EQ(widget<QLabel>("taxIdDays")->text(), QStringLiteral("-"));
    EXPECT_EQ(widget<QDateEdit>("birthDate")->date(), QDate(1900, 1, 1));
    for (const char* tab : {"Adószám", "Adóazonositó", "TAJ", "Napok"}) {
        EXPECT_NE(button(QString::fromUtf8(tab), QStringLiteral("Ellenörzés")), nullptr) << tab;
        EXPECT_NE(button(QString::fromUtf8(tab), QStringLiteral("Bezárás")), nullptr) << tab;
    }
}

TEST_F(DataChecksScreenTest, SingleValueChecksGiveTheirResultLineAndBeepOnlyOnFailure) {
    struct Case {
        const char* tab;
        const char* input;
        const char* text;
        const char* result;
        bool beep;
    };
    // Each format is tried valid (with its separators where the page accepts them), with a wrong
    // check digit and at wrong lengths; the empty text falls under the length message.
    const Case cases[] = {
        {"Adószám", "taxNumber", "12345676142", "Az adószám rendben", false},
        {"Adószám", "taxNumber", "12345676-1-42", "Az adószám rendben", false},
        {"Adószám", "taxNumber", "12345675142", "Hibaüzenet: Hibás adószám", true},
        {"Adószám", "taxNumber", "12345675-1-42", "Hibaüzenet: Hibás adószám", true},
        {"Adószám", "taxNumber", "1234567614", "Hibaüzenet: Nem 11 vagy 13 hosszú számsor", true},
        {"Adószám", "taxNumber", "123456761420", "Hibaüzenet: Nem 11 vagy 13 hosszú számsor", true},
        {"Adószám", "taxNumber", "", "Hibaüzenet: Nem 11 vagy 13 hosszú számsor", true},
        {"Adóazonositó", "taxId", "8414071236", "Az azóazonositó rendben", false},
        {"Adóazonositó", "taxId", "8414071235", "Hibaüzenet: Hibás adóazonositó", true},
        {"Adóazonositó", "taxId", "8414071210", "Hibaüzenet: Hibás adóazonositó", true},
        {"Adóazonositó", "taxId", "841407123", "Hibaüzenet: Nem 10 hosszú számsor", true},
        {"Adóazonositó", "taxId", "84140712360", "Hibaüzenet: Nem 10 hosszú számsor", true},
        {"TAJ", "taj", "123456788", "A TAJ rendben", false},
        {"TAJ", "taj", "123 456 788", "A TAJ rendben", false},
        {"TAJ", "taj", "123-456-788", "A TAJ rendben", false},
        {"TAJ", "taj", "123456787", "Hibaüzenet: Hibás TAJ", true},
        {"TAJ", "taj", "123 456 787", "Hibaüzenet: Hibás TAJ", true},
        {"TAJ", "taj", "1234567888", "Hibaüzenet: Nem 9 vagy 11 hosszú számsor", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.text);
        // Beeps are counted as a difference so each case is judged alone, even though the counter
        // keeps growing across cases.
        const int beepsBefore = m_ui.beeps;
        EXPECT_EQ(check(QString::fromUtf8(c.tab), c.input, QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.result));
        EXPECT_EQ(m_ui.beeps - beepsBefore, c.beep ? 1 : 0);
    }
    // None of these verdicts may go through the message channel; they appear only on the result
    // line.
    EXPECT_TRUE(m_ui.messages.isEmpty()) << m_ui.messages.join(u'|').toStdString();
}

TEST_F(DataChecksScreenTest, DaysPageShowsBothCountsOnEveryPress) {
    struct Case {
        const char* text;
        QDate birthDate;
        const char* dayCount;
        const char* taxIdDays;
        const char* result;
        bool beep;
    };
    // The first case matches because positions two to six of "8414071236" are "41407", the day
    // count for 1980-05-15. One day later gives 41408 and the mismatch message, and "00000" is
    // shown as typed even though the count reads "0".
    const Case cases[] = {
        {"8414071236", QDate(1980, 5, 15), "41407", "41407",
         "Az adóazonositó és születési dátum összevetése rendben", false},
        {"8414071236", QDate(1980, 5, 16), "41408", "41407",
         "Hibaüzenet: Az adóazonositó és/vagy szül.dátum hiba !", true},
        {"1000001234", QDate(1867, 1, 1), "0", "00000",
         "Az adóazonositó és születési dátum összevetése rendben", false},
        // the lines follow the press before the length test
        {"841", QDate(1980, 5, 15), "41407", "41", "Hibaüzenet: Nem 10 hosszú számsor !", true},
        {"", QDate(1900, 1, 1), "12053", "", "Hibaüzenet: Nem 10 hosszú számsor !", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int beepsBefore = m_ui.beeps;
        // The date is set before each press because the day count follows the date edit on every
        // press; the empty text with the default 1900-01-01 still shows 12053.
        widget<QDateEdit>("birthDate")->setDate(c.birthDate);
        EXPECT_EQ(check(QStringLiteral("Napok"), "daysTaxId", QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.result));
        EXPECT_EQ(widget<QLabel>("dayCount")->text(), QString::fromUtf8(c.dayCount));
        EXPECT_EQ(widget<QLabel>("taxIdDays")->text(), QString::fromUtf8(c.taxIdDays));
        EXPECT_EQ(m_ui.beeps - beepsBefore, c.beep ? 1 : 0);
    }
}

// A non-digit is reported to m_ui.errors without a beep, and the result line keeps whatever it
// showed before. The first call sets "Az adószám rendben", which survives the faulty second call,
// while the other pages keep their initial texts.
TEST_F(DataChecksScreenTest, ANonDigitReachesTheErrorDisplayAndLeavesTheResultLine) {
    EXPECT_EQ(check(QStringLiteral("Adószám"), "taxNumber", QStringLiteral("12345676142")),
              QStringLiteral("Az adószám rendben"));
    // The letter sits inside the first eight positions, so the check digit computation itself
    // meets it.
    EXPECT_EQ(check(QStringLiteral("Adószám"), "taxNumber", QStringLiteral("1234a676142")),
              QStringLiteral("Az adószám rendben"));
    EXPECT_EQ(check(QStringLiteral("Adóazonositó"), "taxId", QStringLiteral("84140712x6")),
              QStringLiteral("Üzenet: "));
    EXPECT_EQ(check(QStringLiteral("TAJ"), "taj", QStringLiteral("123 456 7x8")),
              QStringLiteral("Üzenet: "));
    widget<QDateEdit>("birthDate")->setDate(QDate(1980, 5, 15));
    EXPECT_EQ(check(QStringLiteral("Napok"), "daysTaxId", QStringLiteral("8414O71236")),
              QStringLiteral("Üzenet:"));
    // The days line still shows the raw positions two to six, and the error names that whole
    // five-character text rather than the single letter.
    EXPECT_EQ(widget<QLabel>("taxIdDays")->text(), QStringLiteral("414O7"));

    EXPECT_EQ(m_ui.errors.join(u'|').toStdString(),
              "'a' nem érvényes egész szám.|'x' nem érvényes egész szám.|"
              "'x' nem érvényes egész szám.|'414O7' nem érvényes egész szám.");
    EXPECT_EQ(m_ui.beeps, 0);
}

// The ticket checks' period is the working year: an earlier year's file open, that year.
TEST_F(DataChecksScreenTest, AnEarlierOpenYearIsTheTicketChecksPeriod) {
    // The clock is pinned to 2026 so that the expected 2025 dates can come only from the open
    // year, not from today.
    setClockForTests(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    // Restores the real clock on scope exit, also when an assertion ends the test early, so later
    // tests don't inherit the pinned date.
    const auto restoreClock = qScopeGuard([] { setClockForTests({}); });
    m_f.run().openYear = 2025;
    m_f.run().earlierYearOpen = true;
    // The run state is set before show(), and the dates are read only after it.
    m_screen.show();
    EXPECT_EQ(widget<QDateEdit>("fromDate")->date(), QDate(2025, 1, 1));
    EXPECT_EQ(widget<QDateEdit>("toDate")->date(), QDate(2025, 12, 31));
}

TEST_F(DataChecksScreenTest, BezarasClosesTheScreen) {
    // The hook stands in for the modal loop. Returning -1 marks the case where the click left the
    // screen visible, so that outcome can't be mistaken for Rejected.
    m_ui.onModal[QStringLiteral("TForm14")] = [this](QDialog&) {
        button(QStringLiteral("TAJ"), QStringLiteral("Bezárás"))->click();
        return m_screen.isVisible() ? -1 : m_screen.result();
    };
    EXPECT_EQ(m_ui.showModal(m_screen), QDialog::Rejected);
    EXPECT_FALSE(m_screen.isVisible());
}

TEST_F(DataChecksScreenTest, EnterMovesBetweenTheInputsAndNeitherChecksNorCloses) {
    m_screen.show();
    auto* pages = m_screen.findChild<QTabWidget*>();
    pages->setCurrentWidget(tabByText(pages, QStringLiteral("Adatok")));
    auto* checks = tabByText(pages, QStringLiteral("Adatok"))->findChild<QTabWidget*>();
    checks->setCurrentWidget(subPage(QStringLiteral("Napok")));
    auto* taxId = widget<QLineEdit>("daysTaxId");
    auto* birthDate = widget<QDateEdit>("birthDate");
    // Key clicks only reach the focused widget in an active window, so the test waits for
    // activation before pressing keys.
    m_screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_screen));
    taxId->setFocus();
    QTest::keyClick(taxId, Qt::Key_Return);
    EXPECT_TRUE(birthDate->hasFocus());
    // After Enter on the date edit, Shift+Enter from wherever focus went must lead back to the
    // tax-id input.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(taxId->hasFocus());

    // On the Adószám page, Enter on the input must neither close the screen nor run a check: the
    // result lines keep their initial texts and nothing beeps.
    checks->setCurrentWidget(subPage(QStringLiteral("Adószám")));
    widget<QLineEdit>("taxNumber")->setFocus();
    QTest::keyClick(widget<QLineEdit>("taxNumber"), Qt::Key_Return);
    EXPECT_TRUE(m_screen.isVisible());
    EXPECT_EQ(widget<QLabel>("taxNumberResult")->text(), QStringLiteral("Üzenet:"));
    EXPECT_EQ(widget<QLabel>("daysResult")->text(), QStringLiteral("Üzenet:"));
    EXPECT_EQ(m_ui.beeps, 0);
}

// Goes through the real menu wiring: the buyer is chosen in the fixture and announced to the
// window before the "Segédlet" / "Ellenörzés" action is triggered.
TEST(DataChecksMenu, SegedletEllenorzesOpensTheScreenOnTheCheckPages) {
    AppFixture f;
    f.chooseBuyer();
    MainWindow window{f.app()};
    wireScreens(window, f.app());
    window.buyerChosen();
    QStringList pages;
    // The hook records only the top-level tab texts and rejects at once, so the screen never waits
    // for input.
    f.ui.onModal[QStringLiteral("TForm14")] = [&pages](QDialog& screen) {
        auto* tabs = screen.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) pages << tabs->tabText(i);
        return int(QDialog::Rejected);
    };
    window.menuAction(QStringLiteral("Segédlet"), QStringLiteral("Ellenörzés"))->trigger();
    EXPECT_TRUE(pages.contains(QStringLiteral("Adatok"))) << pages.join(u'|').toStdString();
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join(u'|').toStdString();
}

}  // namespace
