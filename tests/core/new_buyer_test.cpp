/*
 * Drives the new-buyer screen TForm45 through the test UI. f.ui.onModal holds a handler for each
 * screen name, and that handler acts as the user while showModal runs the screen. f.ui.messages
 * and f.ui.lastFocus record what the screens reported and where the focus went. The first test
 * registers a firm from the selection screen TForm18: its click opens TForm45 and, after saving,
 * TForm38, and the test then reads the stored rows and the buyer data screen TForm17. The second
 * runs each refusal of the checks and then one sole-trader save, and the third starts from an
 * empty buyer table.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/menu_screens.h"
#include "registers/buyer_data.h"
#include "registers/buyer_selection.h"
#include "registers/new_buyer.h"
#include "support/app_fixture.h"
#include "tickets/year_opening.h"
#include "ui/main_window.h"

namespace {

// Returns the first push button among the screen's children whose text matches exactly, ellipsis
// included, or nullptr when none does; every caller clicks the result directly, so a changed
// caption has to be changed in the tests too.
QPushButton* button(QWidget& screen, const QString& caption) {
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// A firm that passes every check; the cases change one thing of it.
void fillValidFirm(TForm45& s) {
    s.field("V_NEVE")->setText("Alföldi Termény Bt.");
    s.field("V_IRSZAM")->setText("6720");
    s.field("V_HELYSEG")->setText("Szeged");
    s.field("V_UTCA")->setText("Tisza Lajos krt. 5.");
    // The tax number passes the check-digit rule: its first seven digits 6,1,5,8,8,1,3 weighted
    // 9,7,3,1,9,7,3 sum to 172, and (10 − 2) % 10 = 8 is its eighth digit.
    s.field("V_ADOSZAM")->setText("61588138206");
    s.field("V_BANKSZLA")->setText("11735005-99869878-97309110");
}

// The firm registered from the buyer selection is chosen at once, its numbering starts on the
// year opening screen, and its identity is shown but locked on the buyer data screen.
TEST(NewBuyer, RegisteredFromTheSelectionChosenAndNumbered) {
    AppFixture f;
    MainWindow window{f.app()};
    wireScreens(window, f.app());
    QString proposed;
    // This handler only opens the new-buyer screen; the TForm45 and TForm38 handlers below run
    // nested inside this click before it returns.
    f.ui.onModal["TForm18"] = [](QDialog& d) {
        button(d, "Új átvevő…")->click();
        return d.result();
    };
    f.ui.onModal["TForm45"] = [&proposed](QDialog& d) {
        auto& s = static_cast<TForm45&>(d);
        EXPECT_EQ(s.windowTitle(), "Új átvevő");
        proposed = s.field("V_AKOD")->text();
        fillValidFirm(s);
        button(s, "Letárol")->click();
        return s.result();
    };
    // By the time the numbering screen opens, the run values already name buyer 2, so the new firm
    // is chosen before its numbering starts.
    f.ui.onModal["TForm38"] = [&f](QDialog& d) {
        auto& s = static_cast<TForm38&>(d);
        EXPECT_EQ(f.run().buyerCode, "2");
        s.newNumberField()->setText("26000000");
        s.saveButton()->click();
        return s.result();
    };
    TForm18 selection(f.app());
    f.ui.showModal(selection);

    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join('|').toStdString();
    EXPECT_EQ(proposed, "2");  // the fresh database holds buyer 1
    // A firm that is not a sole trader stores a single space in both v_ev and v_adoazon.
    EXPECT_EQ(f.scalar("SELECT v_neve || '|' || v_irszam || '|' || v_helyseg || '|' || v_utca "
                       "|| '|' || v_adoszam || '|' || v_bankszla || '|' || v_ev || '|' || "
                       "v_adoazon FROM atvevo WHERE v_akod = '2'"),
              "Alföldi Termény Bt.|6720|Szeged|Tisza Lajos krt. 5.|61588138206|"
              "11735005-99869878-97309110| | ");
    EXPECT_EQ(f.run().buyerCode, "2");
    EXPECT_TRUE(window.menuAction("Felvásárlási jegy")->isEnabled());
    EXPECT_TRUE(window.windowTitle().contains("Alföldi Termény Bt."))
        << window.windowTitle().toStdString();
    EXPECT_EQ(f.scalar("SELECT a_fjbszam FROM sorszam WHERE a_akod = '2'"), "26000000");

    TForm17 buyerData(f.app());
    ASSERT_TRUE(buyerData.fill());
    // Only these identity fields are checked as locked and as showing the stored row; the street
    // is not among them.
    for (const char* identity : {"V_AKOD", "V_NEVE", "V_IRSZAM", "V_HELYSEG", "V_ADOSZAM"}) {
        EXPECT_FALSE(buyerData.field(identity)->isEnabled()) << identity;
        EXPECT_EQ(buyerData.field(identity)->text(),
                  f.scalar(QString("SELECT %1 FROM atvevo WHERE v_akod = '2'").arg(identity)));
    }
}

// Each check refuses with its message, the focus on the field, nothing written and the screen
// open; a sole trader's personal tax id is checked and stored.
TEST(NewBuyer, ChecksRefuseBeforeAnyWrite) {
    AppFixture f;
    struct Case {
        const char* name;
        std::function<void(TForm45&)> change;
        const char* message;
        const char* focus;
    };
    const auto set = [](const char* column, const char* text) {
        return [=](TForm45& s) { s.field(column)->setText(QString::fromUtf8(text)); };
    };
    const auto soleTrader = [](const char* id) {
        return [=](TForm45& s) {
            s.findChild<QCheckBox*>("V_EV")->setChecked(true);
            s.field("V_ADOAZON")->setText(id);
        };
    };
    // Each case starts from fillValidFirm and changes one thing; "code taken" reuses code 1, the
    // buyer a fresh database holds.
    const Case cases[] = {
        {"no code", set("V_AKOD", " "), "Nincs megadva a kód!", "V_AKOD"},
        {"code taken", set("V_AKOD", "1"), "Ez a kód már egy másik átvevőé!", "V_AKOD"},
        {"no name", set("V_NEVE", "  "), "Nincs megadva a neve!", "V_NEVE"},
        {"short postcode", set("V_IRSZAM", "672"), "Az irányitószám kevesebb mint 4 karakter!",
         "V_IRSZAM"},
        {"no town", set("V_HELYSEG", ""), "Nincs megadva a helységnév!", "V_HELYSEG"},
        {"no tax number", set("V_ADOSZAM", ""), "Nincs megadva az adószáma!", "V_ADOSZAM"},
        {"short tax number", set("V_ADOSZAM", "6158813820"), "Kevesebb mint 11 hosszú számsor",
         "V_ADOSZAM"},
        {"wrong check digit", set("V_ADOSZAM", "61588139206"), "Hibás adószám", "V_ADOSZAM"},
        {"sole trader without id", soleTrader(""),
         "Nincs megadva az egyéni váll.adóazonositó száma!", "V_ADOAZON"},
        {"sole trader, wrong id", soleTrader("8377502942"), "Hibás adóazonositó", "V_ADOAZON"},
        {"not storable", set("V_UTCA", "Fő utca 1. \u4e2d"), nullptr, "V_UTCA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.ui.messages.clear();
        f.ui.lastFocus = nullptr;
        // A new screen for each case, so no text or state from a refused case carries into the
        // next one.
        TForm45 s(f.app());
        f.ui.onModal["TForm45"] = [&](QDialog&) {
            fillValidFirm(s);
            c.change(s);
            button(s, "Letárol")->click();
            EXPECT_TRUE(s.isVisible());
            return s.result();
        };
        f.ui.showModal(s);
        ASSERT_EQ(f.ui.messages.size(), 1) << f.ui.messages.join('|').toStdString();
        // The "not storable" case has no message to compare; for it only the single message and
        // the focus on the street are checked.
        if (c.message) {
            EXPECT_EQ(f.ui.messages[0], QString::fromUtf8(c.message));
        }
        EXPECT_EQ(f.ui.lastFocus, s.field(c.focus));
        EXPECT_TRUE(s.savedCode().isEmpty());
        // The count stays at the one buyer of the fresh database, so no refusal wrote a row.
        EXPECT_EQ(f.scalar("SELECT count(*) FROM atvevo"), "1");
    }

    f.ui.messages.clear();
    TForm45 s(f.app());
    f.ui.onModal["TForm45"] = [&](QDialog&) {
        fillValidFirm(s);
        s.field("V_AKOD")->setText("17");
        // 8377502941 is a valid personal id: its first nine digits weighted 1 to 9 sum to 210, and
        // 210 % 11 = 1 is its tenth digit; the "wrong id" case differs only there.
        soleTrader("8377502941")(s);
        button(s, "Letárol")->click();
        return s.result();
    };
    EXPECT_EQ(f.ui.showModal(s), int(QDialog::Accepted));
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join('|').toStdString();
    EXPECT_EQ(s.savedCode(), "17");
    // Saving a sole trader stores v_ev as "true" and copies the firm name into v_ev_neve.
    EXPECT_EQ(f.scalar("SELECT v_ev || '|' || v_adoazon || '|' || v_ev_neve FROM atvevo WHERE "
                       "v_akod = '17'"),
              "true|8377502941|Alföldi Termény Bt.");
    // With codes 1 and 17 taken the next free code is 18, not 2, so the gap below 17 is not
    // filled.
    EXPECT_EQ(TForm45::nextFreeCode(f.data()), "18");
}

// A database without any buyer: the selection unlocks nothing, and the first firm gets code 1.
TEST(NewBuyer, EmptyBuyerTableStartsWithTheFirstFirm) {
    AppFixture f;
    // With every buyer deleted the selection list has nothing to offer.
    f.exec("DELETE FROM atvevo");
    MainWindow window{f.app()};
    TForm18 selection(f.app());
    f.ui.onModal["TForm18"] = [](QDialog& d) {
        // applyChoice on an empty list must neither report an error nor unlock the ticket menu.
        static_cast<TForm18&>(d).applyChoice();
        return int(QDialog::Accepted);
    };
    f.ui.showModal(selection);
    EXPECT_EQ(selection.buyerList()->count(), 0);
    EXPECT_FALSE(window.menuAction("Felvásárlási jegy")->isEnabled());
    EXPECT_TRUE(f.ui.errors.isEmpty()) << f.ui.errors.join('|').toStdString();
    EXPECT_EQ(TForm45::nextFreeCode(f.data()), "1");
}

}  // namespace
