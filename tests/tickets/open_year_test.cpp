#include "tickets/open_year.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <memory>
#include <optional>

#include "data/clock.h"
#include "support/app_fixture.h"
#include "ticket_test_support.h"
#include "tickets/ticket_entry.h"
#include "tickets/ticket_list.h"
#include "tickets/voiding.h"

using namespace tickets_test;

namespace {
enum class Document { NewTicket, ChangedTicket, Voiding };

// The screen of `document` on the demo database (buyer 1, next number 20260014), filled up to
// its "OK" with `date` as the date the question is about: a new ticket of producer 1 (cash)
// with one line, the unprinted transfer ticket 20260012 changed, or the printed 20260001 voided.
std::unique_ptr<Screen> openDocument(AppFixture& f, Document document, const QString& date) {
    if (document == Document::Voiding) {
        TForm8::openList(f.app());
        f.data().query("ZQ10").locate("f_bszam", "20260001", false, false);
        f.run().voidNumber = "20260001";
        auto screen = std::make_unique<TForm39>(f.app());
        screen->show();
        screen->dateField()->setText(date);
        return screen;
    }
    writeSettings(f, allVisible);
    auto screen = std::make_unique<TForm9>(f.app());
    if (document == Document::NewTicket) {
        f.run().ticketEntryMode = "Új felvásárlási jegy";
        screen->show();
        pickProducer(f, "1");
        screen->producerButton()->click();
        lineWith(f, "1", "2");
        button(*screen, "Új")->click();
        for (const char* name : {"F_KELT", "F_FELVKELT", "F_FIZKELT"})
            edit(*screen, name)->setText(date);
    } else {
        TForm8::openList(f.app());
        f.data().query("ZQ10").locate("f_bszam", "20260012", false, false);
        f.run().ticketEntryMode = "Felvásárlási jegy módositás";
        screen->fill();
        screen->show();
        edit(*screen, "F_FELVKELT")->setText(date);
    }
    return screen;
}
}  // namespace

// A document dated outside the open year asks before anything is written, whether the
// current or an earlier year's file is open: No writes nothing and sends the focus back to the
// date, Yes writes. Inside the open year, or with the year not known, nothing is asked.
TEST(OpenYear, ADocumentDatedOutsideTheOpenYearAsksFirst) {
    setClockForTests(QDateTime(QDate(2027, 1, 4), QTime(10, 0)));
    const auto restoreClock = qScopeGuard([] { setClockForTests({}); });
    struct Case {
        const char* name;
        Document document;
        int openYear;
        bool earlierYearOpen;
        const char* date;
        std::optional<bool> answer;  // none: no question expected
    };
    const Case cases[] = {
        {"new ticket, No", Document::NewTicket, 2026, false, "2027.01.04", false},
        {"new ticket, Yes", Document::NewTicket, 2026, false, "2027.01.04", true},
        {"new ticket inside", Document::NewTicket, 2026, false, "2026.12.30", std::nullopt},
        {"new ticket, year not known", Document::NewTicket, 0, false, "2027.01.04", std::nullopt},
        {"change, No", Document::ChangedTicket, 2026, true, "2025.12.31", false},
        {"change, Yes", Document::ChangedTicket, 2026, true, "2025.12.31", true},
        {"change inside", Document::ChangedTicket, 2026, true, "2026.10.20", std::nullopt},
        {"voiding, No", Document::Voiding, 2026, false, "2027.01.04", false},
        {"voiding, Yes", Document::Voiding, 2026, true, "2027.01.04", true},
        {"voiding inside", Document::Voiding, 2026, false, "2026.12.31", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f(true);
        f.chooseBuyer("1");
        f.run().openYear = c.openYear;
        f.run().earlierYearOpen = c.earlierYearOpen;
        const QString date = QString::fromLatin1(c.date);
        std::unique_ptr<Screen> screen = openDocument(f, c.document, date);
        ASSERT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join('|').toStdString();

        if (c.answer) f.ui.answers = {*c.answer};
        f.ui.lastFocus = nullptr;
        button(*screen, "OK")->click();

        const bool written = c.answer.value_or(true);
        QStringList expected;
        if (c.answer) {
            expected << QStringLiteral(
                            "A felvásárlás dátuma (%1) nem a megnyitott év (2026) dátuma. Mégis "
                            "ebbe az évbe rögzíti?")
                            .arg(date);
        }
        if (written && c.document == Document::Voiding)
            expected << "Az érvénytelenítő bizonylat 20260014 sorszámmal elkészült!";
        EXPECT_EQ(f.ui.messages, expected);
        EXPECT_EQ(screen->isVisible(), !written);
        if (!written) {
            const char* dateField = c.document == Document::Voiding ? "F_KELT" : "F_FELVKELT";
            EXPECT_EQ(f.ui.lastFocus, edit(*screen, dateField));
        }

        // What the header holds, as another connection sees it, and the last number issued.
        const QString column = c.document == Document::Voiding ? "f_kelt" : "f_felvkelt";
        const QString number = c.document == Document::ChangedTicket ? "20260012" : "20260014";
        const QString before = c.document == Document::ChangedTicket ? "2026.10.14" : "";
        EXPECT_EQ(
            committed(
                f, QStringLiteral("SELECT %1 FROM fjfej WHERE f_bszam = '%2'").arg(column, number)),
            written ? date : before);
        const bool issued = written && c.document != Document::ChangedTicket;
        EXPECT_EQ(committed(f, "SELECT a_fjbszam FROM sorszam WHERE a_akod = '1'"),
                  issued ? "20260014" : "20260013");
    }
}
