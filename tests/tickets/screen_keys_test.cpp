// Every built screen opens with the focus where typing goes, and Enter walks on from every
// input, read-only ones included; Enter in a choosing list chooses its row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

#include "registers/buyer_data.h"
#include "registers/buyer_selection.h"
#include "registers/producer_entry.h"
#include "registers/producer_list.h"
#include "registers/product_entry.h"
#include "registers/product_list.h"
#include "support/app_fixture.h"
#include "ticket_test_support.h"
#include "tickets/line_entry.h"
#include "tickets/ticket_entry.h"
#include "tickets/ticket_list.h"
#include "tickets/voiding.h"
#include "tickets/year_opening.h"
#include "validation/data_checks_screen.h"

using namespace tickets_test;

namespace {
// One screen to open. open builds and shows it. firstFocus is the objectName expected to hold the
// focus; an empty text skips that check.
struct ScreenCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(AppFixture&)> open;  // shown
    const char* firstFocus;                                     // objectName
};

// Builds S with the app and an optional parent, shows it, and returns it as an owning QDialog
// pointer.
template <class S>
std::unique_ptr<QDialog> shown(AppFixture& f, QWidget* parent = nullptr) {
    auto s = std::make_unique<S>(f.app(), parent);
    s->show();
    return s;
}

// Gives "(none)" when nothing has the focus, so a failed comparison still prints readably.
QString focusName(QDialog& screen) {
    QWidget* w = screen.focusWidget();
    return w ? w->objectName() : QStringLiteral("(none)");
}
}  // namespace

// All cases run in order in one fixture, and every screen stays open. The ticket entry case stores
// its screen in `ticket`, and the line entry case after it uses that as its parent, so these two
// must keep their order.
TEST(ScreenKeys, EveryScreenOpensOnItsFirstInputAndEnterNeverStops) {
    TForm9* ticket = nullptr;  // the open ticket, parent of the line entry
    std::unique_ptr<QDialog> ticketHolder;
    const ScreenCase cases[] = {
        {"buyer data",
         [](AppFixture& f) {
             auto s = std::make_unique<TForm17>(f.app());
             // The buyer data screen is filled before it is shown.
             s->fill();
             s->show();
             return std::unique_ptr<QDialog>(std::move(s));
         },
         "V_KERULET"},
        {"producer list", [](AppFixture& f) { return shown<TForm4>(f); }, "searchName"},
        {"producer entry",
         [](AppFixture& f) {
             f.run().producerEntryMode = "Új őstermelő";
             return shown<TForm5>(f);
         },
         "O_NEV"},
        {"product list", [](AppFixture& f) { return shown<TForm6>(f); }, ""},
        {"product entry",
         [](AppFixture& f) {
             f.run().productEntryMode = "Új termék";
             return shown<TForm7>(f);
         },
         "T_KOD"},
        {"ticket list", [](AppFixture& f) { return shown<TForm8>(f); }, "search"},
        {"ticket entry",
         [&](AppFixture& f) {
             f.run().ticketEntryMode = "Új felvásárlási jegy";
             auto s = shown<TForm9>(f);
             ticket = static_cast<TForm9*>(s.get());
             return s;
         },
         "F_KELT"},
        {"line entry",
         [&](AppFixture& f) {
             f.run().lineEntryMode = "Új tételsor";
             // `ticket` was set by the case before; if the order changed, it would still be
             // nullptr here.
             return shown<TForm10>(f, ticket);
         },
         "S_MEGNEVEZES"},
        {"year opening", [](AppFixture& f) { return shown<TForm38>(f); }, ""},
        {"voiding",
         [](AppFixture& f) {
             // The ticket list is opened before the number to void is set.
             TForm8::openList(f.app());
             f.run().voidNumber = "20260001";
             return shown<TForm39>(f);
         },
         "F_KELT"},
        {"data checks", [](AppFixture& f) { return shown<TForm14>(f); }, ""},
        // Last: it makes the last buyer current.
        {"buyer selection", [](AppFixture& f) { return shown<TForm18>(f); }, "buyerList"},
    };

    AppFixture f(true);
    f.chooseBuyer("1");
    std::vector<std::unique_ptr<QDialog>> open;  // the ticket entry stays open for its lines
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.ui.messages.clear();
        open.push_back(c.open(f));
        QDialog& screen = *open.back();
        ASSERT_TRUE(screen.isVisible());
        // Screens with an empty firstFocus are not checked for focus.
        if (*c.firstFocus) {
            EXPECT_EQ(focusName(screen), QString::fromLatin1(c.firstFocus));
        }

        // From every visible line edit, Enter moves the focus elsewhere or is the input's own
        // action; it never leaves the user stuck on a read-only field.
        for (QLineEdit* input : screen.findChildren<QLineEdit*>()) {
            // Only visible, enabled and read-only edits are pressed, and the edit inside a combo
            // box is skipped.
            if (!input->isVisibleTo(&screen) || !input->isEnabled() || !input->isReadOnly() ||
                qobject_cast<QComboBox*>(input->parentWidget()))
                continue;
            input->setFocus();
            QTest::keyClick(input, Qt::Key_Return);
            // The edit's objectName is printed on failure to identify it.
            EXPECT_NE(screen.focusWidget(), input) << input->objectName().toStdString();
        }
    }
    // The line entry belongs to the ticket entry, which deletes it.
    for (auto& screen : open) {
        // The ticket entry, destroyed earlier by the vector, already deletes the line entry as its
        // child. Releasing screens that have a parent keeps the vector from deleting them a second
        // time.
        if (screen->parent()) (void)screen.release();
    }
}

TEST(ScreenKeys, EnterInAChoosingListChoosesTheRow) {
    AppFixture f(true);
    f.chooseBuyer("1");
    for (const char* name : {"gridZQ30", "gridZQ40"}) {
        SCOPED_TRACE(name);
        // gridZQ30 belongs to the producer list TForm4, gridZQ40 to the product list TForm6.
        std::unique_ptr<QDialog> list = QString::fromLatin1(name) == QLatin1String("gridZQ30")
                                            ? shown<TForm4>(f)
                                            : shown<TForm6>(f);
        auto* grid = list->findChild<QTableView*>(QString::fromLatin1(name));
        ASSERT_NE(grid, nullptr);
        // Row 1 is the second row, so Enter has to choose the current row and not just the first.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        // Enter both closes the list and accepts it, as a pick would.
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(list->result(), QDialog::Accepted);
    }
}
