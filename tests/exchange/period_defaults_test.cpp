#include <gtest/gtest.h>

#include <QDateEdit>
#include <QScopeGuard>
#include <functional>
#include <memory>

#include "data/clock.h"
#include "exchange/audit_xml_screen.h"
#include "exchange/inventory_xml_screen.h"
#include "exchange/spreadsheet_export.h"
#include "support/app_fixture.h"

namespace {

// While an earlier year's file is open, the export screens start on that year: the
// spreadsheet on the whole year, the audit and inventory files on today's day of it (the last
// day of February for a 29 February).
TEST(PeriodDefaults, AnEarlierOpenYearIsWhereTheExportsStart) {
    setClockForTests(QDateTime(QDate(2028, 2, 29), QTime(10, 0)));
    const auto restoreClock = qScopeGuard([] { setClockForTests({}); });
    AppFixture f(true);
    f.chooseBuyer("1");
    f.run().programFile = f.folder() + QStringLiteral("/termaro");
    f.run().openYear = 2027;
    f.run().earlierYearOpen = true;
    struct Case {
        const char* screen;
        std::function<std::unique_ptr<QDialog>()> open;
        const char* fromName;
        const char* toName;
        QDate from;
        QDate to;
    };
    const Case cases[] = {
        {"TForm20", [&f] { return std::make_unique<TForm20>(f.app()); }, "DateTimePicker1",
         "DateTimePicker2", QDate(2027, 1, 1), QDate(2027, 12, 31)},
        {"TForm40", [&f] { return std::make_unique<TForm40>(f.app()); }, "fromDate", "toDate",
         QDate(2027, 2, 28), QDate(2027, 2, 28)},
        {"TForm41", [&f] { return std::make_unique<TForm41>(f.app()); }, "DateTimePicker1",
         "DateTimePicker2", QDate(2027, 2, 28), QDate(2027, 2, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const std::unique_ptr<QDialog> screen = c.open();
        screen->show();
        EXPECT_EQ(screen->findChild<QDateEdit*>(QString::fromLatin1(c.fromName))->date(), c.from);
        EXPECT_EQ(screen->findChild<QDateEdit*>(QString::fromLatin1(c.toName))->date(), c.to);
    }
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join('|').toStdString();
}

}  // namespace
