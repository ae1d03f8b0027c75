/*
 * Drives the ticket entry screen TForm9 against a test database through AppFixture. Its ui member
 * records messages, errors and the last focused widget, feeds scripted yes/no answers, and runs
 * onModal callbacks in place of modal windows such as TForm10's line entry. Every test sets
 * run().ticketEntryMode before it constructs a screen. A new-mode screen takes the number after
 * the one stored in sorszam, fills start values from the form9 settings and deletes lines left
 * under that number. Lines are committed as they are entered or deleted; the fjfej header and the
 * sorszam advance are written only when OK passes every header and producer check.
 */
#include "tickets/ticket_entry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <memory>

#include "data/database.h"
#include "data/tdata.h"
#include "data/value.h"
#include "support/app_fixture.h"
#include "ticket_test_support.h"
#include "tickets/ticket_list.h"

using namespace tickets_test;

namespace {
// Mode text that selects a new ticket. The tests for changing a saved ticket assign a different
// text, which the screen then shows as its window title.
const QString newMode = QStringLiteral("Új felvásárlási jegy");

// A new ticket entry on the demo database (buyer 1, next number 20260014) on a day of its
// year, every optional field shown.
struct NewEntry {
    // Members are constructed in declaration order, so this exists before the fixture and the
    // screen are built.
    DemoYearToday today;
    AppFixture f{true};
    std::unique_ptr<TForm9> screen;

    // Buyer, settings file and mode are all set before the screen is constructed and shown,
    // because the screen takes its number and start values as it opens.
    explicit NewEntry(const QByteArray& form9 = allVisible) {
        f.chooseBuyer("1");
        writeSettings(f, form9);
        f.run().ticketEntryMode = newMode;
        screen = std::make_unique<TForm9>(f.app());
        screen->show();
    }
    QLineEdit* field(const char* name) { return edit(*screen, QString::fromLatin1(name)); }
    // click() is a programmatic click, which the screen treats as a keyboard or code choice. It
    // sets the producer's szja and the transfer box but leaves the payment date, unlike a real
    // mouse click on the button.
    void chooseProducer(const QString& code) {
        pickProducer(f, code);
        screen->producerButton()->click();
    }
    // A line of quantity 1 at `price` with no compensation, written through the line entry.
    void addLine(const QString& price) {
        // The fixture calls this in place of the modal TForm10 opened by the Új button. It fills a
        // line with S_BRUTTO 1 and zero compensation, sets the price, and returns the dialog's
        // result after OK, so the screen sees an accepted line. The callback stays installed for
        // later Új clicks.
        f.ui.onModal["TForm10"] = [price](QDialog& d) {
            for (const auto& [name, value] : {std::pair{"S_MEGNEVEZES", "Teszt"},
                                              {"S_VTSZ", "1001"},
                                              {"S_BRUTTO", "1"},
                                              {"S_MEGY", "db"},
                                              {"S_KOMPMERTEKE", "0"}}) {
                edit(d, name)->setText(QString::fromUtf8(value));
            }
            edit(d, "S_EAR")->setText(price);
            button(d, "OK")->click();
            return d.result();
        };
        button(*screen, "Új")->click();
    }
    // Counts every header row in the database, so tests compare the count before and after a save
    // to see whether a header was written.
    int headers() { return f.scalar("SELECT count(*) FROM fjfej").toInt(); }
};
}  // namespace

// The settings text fills the two percentage fields. The three dates start at today, the statement
// starts from the run's default with its switch on, and the transfer box is off. A new ticket has
// no lines and raises no message.
TEST(TicketEntry, NewTicketTakesTheNextNumberAndStartValues) {
    NewEntry e(
        "[Form9]\r\nEdit14Visible=1\r\nEdit14Text=2\r\nEdit15Visible=1\r\nEdit15Text=1,5\r\n");
    EXPECT_EQ(e.field("F_BSZAM")->text(), "20260014");
    const QString today = dateText(clockNow().date());
    for (const char* date : {"F_KELT", "F_FELVKELT", "F_FIZKELT"})
        EXPECT_EQ(e.field(date)->text(), today);
    EXPECT_EQ(e.field("F_SZJA")->text(), "0");
    EXPECT_EQ(e.field("S_LEVONSZAZ")->text(), "2");  // Edit14Text
    EXPECT_EQ(e.field("F_JARULSZAZ")->text(), "1,5");
    EXPECT_EQ(e.field("F_NYILATK")->text(), e.f.run().defaultStatement);
    EXPECT_TRUE(e.screen->statementSwitch()->isChecked());
    EXPECT_FALSE(e.screen->transferBox()->isChecked());
    EXPECT_EQ(e.f.data().query("ZQ20").rowCount(), 0);
    EXPECT_TRUE(e.f.ui.messages.isEmpty());
}

// A field hidden by settings is set to "0" whatever its Text key holds, while a shown one takes
// the key's text. F_LEVONAS has no Visible key in this settings text, so it counts as hidden.
TEST(TicketEntry, HiddenOptionalFieldsAreForcedToZeroInBothModes) {
    const QByteArray hidden =
        "[Form9]\r\nEdit14Visible=0\r\nEdit14Text=2\r\nEdit15Visible=1\r\nEdit15Text=3\r\n";
    NewEntry e(hidden);
    EXPECT_FALSE(e.field("S_LEVONSZAZ")->isVisibleTo(e.screen.get()));
    EXPECT_EQ(e.field("S_LEVONSZAZ")->text(), "0");
    EXPECT_TRUE(e.field("F_JARULSZAZ")->isVisibleTo(e.screen.get()));
    EXPECT_EQ(e.field("F_JARULSZAZ")->text(), "3");
    EXPECT_FALSE(e.field("F_LEVONAS")->isVisibleTo(e.screen.get()));  // no key: hidden
    EXPECT_EQ(e.field("F_LEVONAS")->text(), "0");

    // Modify: a shown field keeps the ticket's value, a hidden one is forced to "0".
    e.f.exec("UPDATE fjfej SET f_jarulszaz = 1.5, f_levonas = 1500 WHERE f_bszam = '20260004'");
    // The list query ZQ10 is opened and positioned on ticket 20260004 before the modify screen is
    // built, and fill() loads that row. The stored 1.5 appears with a decimal comma, while the
    // hidden F_LEVONAS shows "0" instead of the stored 1500.
    TForm8::openList(e.f.app());
    e.f.data().query("ZQ10").locate("f_bszam", "20260004", false, false);
    e.f.run().ticketEntryMode = "Felvásárlási jegy módositás";
    TForm9 change(e.f.app());
    change.fill();
    change.show();
    EXPECT_EQ(change.windowTitle(), "Felvásárlási jegy módositás");
    EXPECT_EQ(edit(change, "F_JARULSZAZ")->text(), "1,5");
    EXPECT_EQ(edit(change, "F_LEVONAS")->text(), "0");
}

TEST(TicketEntry, ProducerChoiceSetsSzjaTransferAndPaymentDate) {
    NewEntry e;
    // Producer 4 gets an eight-character bank account, zero payment days and szja 15. Producer 5's
    // account has a trailing space and no payment days.
    e.f.exec(
        "UPDATE ostermelo SET o_bankszla = '12345678', o_fhat = 0, o_szja = 15 WHERE o_kod = '4'");
    e.f.exec("UPDATE ostermelo SET o_bankszla = '1234567 ', o_fhat = NULL WHERE o_kod = '5'");
    e.field("F_FELVKELT")->setText("2024.02.25");

    e.chooseProducer("4");  // keyboard or code: no payment date change yet
    EXPECT_EQ(e.field("F_OSTERMKOD")->text(), "4");
    EXPECT_EQ(e.field("F_SZJA")->text(), "15");
    EXPECT_TRUE(e.screen->transferBox()->isChecked());
    EXPECT_EQ(e.f.data().query("ZQ31").text("o_kod"), "4");
    EXPECT_EQ(e.screen->findChild<QLabel*>("producerName")->text(), "Tóth Mária");

    // Transfer: the purchase date plus 8 days when the producer gives none.
    QTest::mouseDClick(e.field("F_FIZKELT"), Qt::LeftButton);
    EXPECT_EQ(e.field("F_FIZKELT")->text(), "2024.03.04");
    // Unticked: the payment date is the purchase date; a double click leaves it.
    e.screen->transferBox()->click();
    EXPECT_EQ(e.field("F_FIZKELT")->text(), "2024.02.25");
    QTest::mouseDClick(e.field("F_FIZKELT"), Qt::LeftButton);
    EXPECT_EQ(e.field("F_FIZKELT")->text(), "2024.02.25");

    // With the mouse, the choice applies the transfer half: the producer's own days (15).
    e.f.exec("UPDATE ostermelo SET o_fhat = 15 WHERE o_kod = '4'");
    pickProducer(e.f, "4");
    QTest::mouseClick(e.screen->producerButton(), Qt::LeftButton);
    // 02.25 plus the producer's 15 days lands on 03.11, because February 2024 has 29 days.
    EXPECT_EQ(e.field("F_FIZKELT")->text(), "2024.03.11");

    // Leaving the box runs the rule; a message box or another window taking the focus does not.
    e.field("F_FIZKELT")->setText("2024.02.26");
    // Sends a focus-out straight to the transfer box with the given reason, without moving real
    // focus. It returns the payment date, so each reason's effect can be compared with the 02.26
    // typed just before.
    const auto leave = [&e](Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(e.screen->transferBox(), &out);
        return e.field("F_FIZKELT")->text();
    };
    EXPECT_EQ(leave(Qt::ActiveWindowFocusReason), "2024.02.26");
    EXPECT_EQ(leave(Qt::PopupFocusReason), "2024.02.26");
    // A tab-out applies the producer's 15 days again, giving 03.11.
    EXPECT_EQ(leave(Qt::TabFocusReason), "2024.03.11");

    // A mouse release off the button clicks nothing: a later keyboard choice stays a keyboard one.
    e.field("F_FIZKELT")->setText("2024.02.26");
    QTest::mousePress(e.screen->producerButton(), Qt::LeftButton);
    // The release at (-5, -5) lies outside the button, so no click is emitted. The press alone
    // must not make the next programmatic choice count as a mouse one, which would reset the date.
    QTest::mouseRelease(e.screen->producerButton(), Qt::LeftButton, {}, QPoint(-5, -5));
    e.chooseProducer("4");
    EXPECT_EQ(e.field("F_FIZKELT")->text(), "2024.02.26");

    e.chooseProducer("5");  // seven characters after trimming: cash
    EXPECT_FALSE(e.screen->transferBox()->isChecked());
    // Neither producer raises an error, including producer 5 whose payment days are NULL.
    EXPECT_TRUE(e.f.ui.errors.isEmpty());
}

TEST(TicketEntry, AmountsFollowLinesPercentagesAndPaymentMode) {
    NewEntry e;
    e.chooseProducer("1");  // cash, SZJA 0
    e.addLine("1234");
    // Amounts are shown with a space between thousand groups. Producer 1 pays cash, so 1234
    // becomes 1235 in fizetendo.
    EXPECT_EQ(e.field("var")->text(), "1 234");
    EXPECT_EQ(e.field("fizetendo")->text(), "1 235");  // cash: to 5
    e.screen->transferBox()->click();
    EXPECT_EQ(e.field("fizetendo")->text(), "1 234");
    e.addLine("8766");  // total 10 000
    // Every amount grouped the same way.
    EXPECT_EQ(e.field("far")->text(), "10 000");
    EXPECT_EQ(e.field("var")->text(), "10 000");
    e.field("F_SZJA")->setText("15");
    // 10000 less 15 % szja is 8500. A 2 % contribution on that 8500 is 170, leaving 8330; the run
    // also keeps this as memberContribution and as ungrouped payable text.
    EXPECT_EQ(e.field("fizetendo")->text(), "8 500");
    e.field("F_JARULSZAZ")->setText("2");
    EXPECT_EQ(e.field("fizetendo")->text(), "8 330");
    EXPECT_DOUBLE_EQ(e.f.run().memberContribution, 170);
    EXPECT_EQ(e.f.run().payable, "8330");

    // Not a number: nothing shown, nothing said; corrected, the amount is back.
    e.field("F_LEVONAS")->setText(",");
    // The deduction is parsed on every edit. When it is not a number, whether "," or empty, the
    // payable box is cleared and no message is raised.
    EXPECT_EQ(e.field("fizetendo")->text(), "");
    e.field("F_LEVONAS")->setText("");
    EXPECT_EQ(e.field("fizetendo")->text(), "");
    e.field("F_LEVONAS")->setText("20000");
    // 8330 less 20000 is -11670. A transfer has no rounding to 5, and the minus sign comes before
    // the grouped digits.
    EXPECT_EQ(e.field("fizetendo")->text(), "-11 670");
    EXPECT_TRUE(e.f.ui.messages.isEmpty());

    // The producer's totals over every saved ticket.
    const double before = e.f.scalar(
                                 "SELECT sum(s_vetelar) FROM fjsor JOIN fjfej ON f_bszam = s_bszam "
                                 "WHERE f_ostermkod = '1'")
                              .toDouble();
    EXPECT_EQ(e.field("var1")->text(), groupedIntegerText(qint64(roundHalfEven(before))));
}

// Each case first restores a valid header, then breaks one input. It expects exactly that one
// message, focus on the named input or on the producer button, and the screen still open.
TEST(TicketEntry, EveryHeaderCheckStopsWithItsMessageAndFocus) {
    NewEntry e;
    const int before = e.headers();
    e.chooseProducer("1");
    const QString today = dateText(clockNow().date());
    struct Case {
        const char* field;  // changed input, or a producer code to choose instead
        const char* text;
        const char* message;
        const char* focus;  // input name, or "" for the producer button
    };
    // Producer 1 pays cash, so a payment date that differs from the purchase date is refused. " "
    // counts as a missing date, and "20240301" without dots counts as a wrong one.
    const Case cases[] = {
        {"F_KELT", " ", "Nincs megadva a kiállítás dátuma!", "F_KELT"},
        {"F_FELVKELT", "", "Nincs megadva a felvásárlás dátuma!", "F_FELVKELT"},
        {"F_FIZKELT", "", "Nincs megadva a átvétel dátum!", "F_FIZKELT"},
        {"F_SZJA", "", "Nincs megadva az szja!", "F_SZJA"},
        {"F_OSTERMKOD", "", "Nincs kiválasztva őstermelő!", ""},
        {"F_LEVONAS", "", "Nincs megadva vagy nem nulla a levonás!", "F_LEVONAS"},
        {"S_LEVONSZAZ", "", "Nincs megadva súlylevonás % -a vagy nem nulla!", "S_LEVONSZAZ"},
        {"F_JARULSZAZ", "", "Nincs megadva tagok hozzájárulása % -a vagy nem nulla!",
         "F_JARULSZAZ"},
        {"F_KELT", "2024.02.30", "Hibás a kiállítás dátuma!", "F_KELT"},
        {"F_FELVKELT", "2024.13.01", "Hibás a felvásárlás dátuma!", "F_FELVKELT"},
        {"F_FIZKELT", "20240301", "Hibás az átvétel/utalás dátuma!", "F_FIZKELT"},
        {"F_FIZKELT", "2024.01.01",
         "Kp. fizetés: a felvásárlás és az összeg átvétel dátum nem azonos!", "F_FIZKELT"},
        {"lines", "", "Nincs a felvásárlási jegynek tételsora!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const char* date : {"F_KELT", "F_FELVKELT", "F_FIZKELT"})
            e.field(date)->setText(today);
        for (const char* zero : {"F_SZJA", "F_LEVONAS", "S_LEVONSZAZ", "F_JARULSZAZ"})
            e.field(zero)->setText("0");
        e.field("F_OSTERMKOD")->setText("1");
        // The "lines" case changes nothing. Every header value is valid and no line has been added
        // yet, because addLine comes after this loop, so only the missing-line check can fire.
        if (QString::fromLatin1(c.field) != "lines") {
            e.field(c.field)->setText(QString::fromLatin1(c.text));
        }
        e.f.ui.messages.clear();
        // Reset so that a check which moves no focus fails the comparison instead of matching the
        // previous case's widget.
        e.f.ui.lastFocus = nullptr;
        button(*e.screen, "OK")->click();
        EXPECT_EQ(e.f.ui.messages, QStringList{QString::fromUtf8(c.message)});
        QWidget* focus =
            *c.focus ? static_cast<QWidget*>(e.field(c.focus)) : e.screen->producerButton();
        EXPECT_EQ(e.f.ui.lastFocus, focus);
        EXPECT_TRUE(e.screen->isVisible());
    }

    // With a line, the producer's identifiers are checked last; each failure remembers the
    // producer.
    e.addLine("100");
    // Producers 90 to 94 each fail one identifier rule. 90 has only blank identifiers, 91 an
    // eight-character FELIR, 92 a nine-character FELIR that is still refused, 93 a
    // twelve-character OCSG, and 94 a thirteen-character OCSG that is refused.
    e.f.exec(
        "INSERT INTO ostermelo (o_kod, o_szja, o_felir, o_csgazd1, o_igszam1) VALUES ('90', 0, ' "
        "', ' ', ' ')");
    e.f.exec("INSERT INTO ostermelo (o_kod, o_szja, o_felir) VALUES ('91', 0, 'AB123456')");
    e.f.exec("INSERT INTO ostermelo (o_kod, o_szja, o_felir) VALUES ('92', 0, 'A12345678')");
    e.f.exec("INSERT INTO ostermelo (o_kod, o_szja, o_csgazd1) VALUES ('93', 0, 'OCSG-1234567')");
    e.f.exec("INSERT INTO ostermelo (o_kod, o_szja, o_csgazd1) VALUES ('94', 0, 'OCSG_12345678')");
    const std::pair<const char*, const char*> producers[] = {
        {"90", "FELIR, OCSG és NÉBIH egyik sem kitöltött!"},
        {"91", "Nem 9 hosszú FELIR szám!"},
        {"92", "Hibás FELIR szám!"},
        {"93", "Nem 13 hosszú OCSG szám!"},
        {"94", "Hibás OCSG szám!"},
    };
    for (const auto& [code, message] : producers) {
        e.chooseProducer(QString::fromLatin1(code));
        // Cleared before each OK, so the expectation below shows that this failure stored the
        // code, not an earlier one.
        e.f.run().rememberedProducerCode.clear();
        e.f.ui.messages.clear();
        button(*e.screen, "OK")->click();
        EXPECT_EQ(e.f.ui.messages, QStringList{QString::fromUtf8(message)}) << code;
        EXPECT_EQ(e.f.ui.lastFocus, e.screen->producerButton());
        EXPECT_EQ(e.f.run().rememberedProducerCode, QString::fromLatin1(code));
    }
    // None of the refused saves wrote a header.
    EXPECT_EQ(e.headers(), before);

    // An empty FELIR with a valid 13-character OCSG number, or only a NÉBIH identifier, passes.
    e.f.exec(
        "INSERT INTO ostermelo (o_kod, o_szja, o_felir, o_csgazd1) VALUES ('95', 0, '', "
        "'OCSG-12345678')");
    e.chooseProducer("95");
    e.f.ui.messages.clear();
    button(*e.screen, "OK")->click();
    EXPECT_EQ(e.f.ui.messages, QStringList());
    // Producer 95 passes with an empty FELIR and a 13-character OCSG, and the save writes exactly
    // one header.
    EXPECT_EQ(e.headers(), before + 1);
}

TEST(TicketEntry, SavingANewTicketWritesTheHeaderAdvancesTheNumberAndRepositionsTheList) {
    NewEntry e;
    e.chooseProducer("3");  // transfer, SZJA 15
    e.addLine("10000");
    e.field("F_MEGJ")->setText("Próba");
    e.field("F_FELVKELT")->setText("2026.03.02");
    e.field("F_FIZKELT")->setText("2026.03.10");
    e.screen->statementSwitch()->click();  // unticked: no statement
    // Unticking the statement switch sets F_NYILATK to a single space, which is saved as it is.
    EXPECT_EQ(e.field("F_NYILATK")->text(), " ");
    button(*e.screen, "OK")->click();
    EXPECT_EQ(e.f.ui.messages, QStringList());
    EXPECT_FALSE(e.screen->isVisible());
    EXPECT_EQ(committed(e.f, "SELECT count(*) FROM fjfej WHERE f_bszam = '20260014'"), "1");

    EXPECT_EQ(e.f.scalar("SELECT a_fjbszam FROM sorszam WHERE a_akod = '1'"), "20260014");
    // f_muvktg holds the payable amount 8500 (10000 less 15 % szja), f_sumvar the line total and
    // f_utal "x" for a transfer. The other columns echo the typed values and the empty statement.
    const std::pair<const char*, const char*> columns[] = {{"f_akod", "1"},
                                                           {"f_ostermkod", "3"},
                                                           {"f_szja", "15"},
                                                           {"f_megj", "Próba"},
                                                           {"f_utal", "x"},
                                                           {"f_nyilatk", " "},
                                                           {"f_tipus", "1"},
                                                           {"f_muvktg", "8500"},
                                                           {"f_sumvar", "10000"},
                                                           {"f_felvkelt", "2026.03.02"},
                                                           {"f_fizkelt", "2026.03.10"},
                                                           {"f_prn", ""},
                                                           {"f_jarulszaz", "0"},
                                                           {"f_levonas", "0"}};
    for (const auto& [column, value] : columns) {
        EXPECT_EQ(
            e.f.scalar(
                QStringLiteral("SELECT %1 FROM fjfej WHERE f_bszam = '20260014'").arg(column)),
            QString::fromUtf8(value))
            << column;
    }
    // The list query ZQ10 is left open and positioned on the new ticket, with the producer's name
    // joined in.
    EXPECT_EQ(e.f.run().lastSavedTicketNumber, "20260014");
    const Query& list = e.f.data().query("ZQ10");
    EXPECT_TRUE(list.active());
    EXPECT_EQ(list.text("f_bszam"), "20260014");
    EXPECT_EQ(list.text("o_nev"), "Szabó István");
}

// An entry left with lines saved asks before it goes; its lines are deleted when the number is
// issued again.
TEST(TicketEntry, AnAbandonedTicketsLinesGoWhenItsNumberIsIssuedAgain) {
    NewEntry e;
    e.chooseProducer("1");
    e.addLine("100");
    e.addLine("200");
    // Leaving a ticket with saved lines asks first; No keeps the entry open.
    const QString question =
        QStringLiteral("A jegy még nincs elmentve, a rögzített 2 tétel törlődik. Kilép?");
    // The answer false refuses to leave, so Mégsem keeps the screen open. The answer true then
    // lets Escape close it. Both attempts asked the same question, which counts the 2 saved lines.
    e.f.ui.answers = {false};
    button(*e.screen, "Mégsem")->click();
    EXPECT_TRUE(e.screen->isVisible());
    e.f.ui.answers = {true};
    QTest::keyClick(e.screen.get(), Qt::Key_Escape);
    EXPECT_FALSE(e.screen->isVisible());
    EXPECT_EQ(e.f.ui.messages, QStringList({question, question}));
    e.f.ui.messages.clear();
    EXPECT_EQ(e.f.scalar("SELECT count(*) FROM fjsor WHERE s_bszam = '20260014'"),
              "2");  // committed lines stay

    // The header was never saved, so sorszam is unchanged and the next entry takes the same
    // number. As it opens, it deletes the two leftover lines.
    TForm9 next(e.f.app());
    next.show();
    EXPECT_EQ(edit(next, "F_BSZAM")->text(), "20260014");
    EXPECT_EQ(e.f.data().query("ZQ20").rowCount(), 0);
    EXPECT_EQ(committed(e.f, "SELECT count(*) FROM fjsor WHERE s_bszam = '20260014'"),
              "0");  // committed as the entry opened
    EXPECT_EQ(edit(next, "var")->text(), "0");
    EXPECT_TRUE(e.f.ui.messages.isEmpty());
}

TEST(TicketEntry, DeletingALineAndTheStatementSwitch) {
    NewEntry e;
    e.chooseProducer("1");
    e.addLine("100");
    e.addLine("200");
    // first() puts the line query on the 100 line, which Töröl deletes. The remaining line and the
    // var total update at once.
    e.f.data().query("ZQ20").first();
    button(*e.screen, "Töröl")->click();
    EXPECT_EQ(e.f.ui.messages, QStringList{"Az tételsor törölve!"});
    const Query& lines = e.f.data().query("ZQ20");
    EXPECT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(lines.text("s_ear"), "200");
    EXPECT_EQ(e.field("var")->text(), "200");
    EXPECT_EQ(committed(e.f, "SELECT count(*) FROM fjsor WHERE s_bszam = '20260014'"),
              "1");  // committed at once

    // Another copy holds the remaining line: the deletion fails and the lines are reloaded.
    Database other;
    other.attach(e.f.folder() + "/termaro.fdb", TData::userName, TData::password, TData::charset);
    other.execute("UPDATE fjsor SET s_megy = s_megy WHERE s_bszam = '20260014' AND s_ear = 200",
                  {});
    e.f.ui.messages.clear();
    button(*e.screen, "Töröl")->click();
    EXPECT_EQ(e.f.ui.messages, QStringList{"Hiba92: Felvásárlási jegy tételsor DELETE törlésekor"});
    EXPECT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(e.field("var")->text(), "200");
    other.rollback();
    other.detach();

    // The statement switch toggles F_NYILATK between a single space and the run's default
    // statement.
    e.screen->statementSwitch()->click();
    EXPECT_EQ(e.field("F_NYILATK")->text(), " ");
    e.screen->statementSwitch()->click();
    EXPECT_EQ(e.field("F_NYILATK")->text(), e.f.run().defaultStatement);
}

TEST(TicketEntry, WriteFailuresTakeTheirNumberedPaths) {
    NewEntry e;
    const int before = e.headers();
    e.chooseProducer("1");
    e.addLine("100");
    // Another connection holds an uncommitted change of the numbering row: nowait fails at once.
    Database other;
    other.attach(e.f.folder() + "/termaro.fdb", TData::userName, TData::password, TData::charset);
    other.execute("UPDATE sorszam SET a_fjbszam = a_fjbszam WHERE a_akod = '1'", {});
    button(*e.screen, "OK")->click();
    EXPECT_EQ(e.f.ui.messages, QStringList{"Hiba94: Újban, INSERT a Fjfejben "});
    EXPECT_TRUE(e.screen->isVisible()) << "the typed ticket stays on the screen";
    EXPECT_EQ(e.headers(), before);
    EXPECT_EQ(e.f.scalar("SELECT count(*) FROM fjsor WHERE s_bszam = '20260014'"),
              "1");  // nothing committed is lost
    EXPECT_TRUE(e.f.data().query("ZQ10").active());

    // The other copy issues the number first: this save refuses to issue it twice.
    other.execute("UPDATE sorszam SET a_fjbszam = '20260014' WHERE a_akod = '1'", {});
    other.commit();
    e.f.ui.messages.clear();
    // A screen opened after the other commit takes 20260015. The other connection then commits
    // 20260015 as well before this screen saves, so its header insert is refused with the same
    // Hiba94.
    TForm9 stale(e.f.app());
    stale.show();
    EXPECT_EQ(edit(stale, "F_BSZAM")->text(), "20260015");
    other.execute("UPDATE sorszam SET a_fjbszam = '20260015' WHERE a_akod = '1'", {});
    other.commit();
    pickProducer(e.f, "1");
    stale.producerButton()->click();
    // This callback fills every line field with 1 and stays installed, so the third screen's Új
    // click below also uses it.
    e.f.ui.onModal["TForm10"] = [](QDialog& d) {
        for (const char* name :
             {"S_MEGNEVEZES", "S_VTSZ", "S_BRUTTO", "S_MEGY", "S_EAR", "S_KOMPMERTEKE"})
            edit(d, name)->setText("1");
        button(d, "OK")->click();
        return d.result();
    };
    button(stale, "Új")->click();
    button(stale, "OK")->click();
    EXPECT_EQ(e.f.ui.messages, QStringList{"Hiba94: Újban, INSERT a Fjfejben "});
    EXPECT_EQ(e.f.scalar("SELECT count(*) FROM fjfej WHERE f_bszam = '20260015'"), "0");
    other.detach();

    // The numbering update fails after the insert: the ticket is still committed.
    e.f.exec("UPDATE sorszam SET a_fjbszam = '20260013' WHERE a_akod = '1'");
    e.f.exec("CREATE EXCEPTION E_NO_WRITE 'no write'");
    e.f.exec(
        "CREATE TRIGGER T_NO_SORSZAM FOR SORSZAM BEFORE UPDATE AS BEGIN EXCEPTION E_NO_WRITE; END");
    e.f.ui.messages.clear();
    TForm9 third(e.f.app());
    third.show();
    pickProducer(e.f, "1");
    third.producerButton()->click();
    button(third, "Új")->click();
    button(third, "OK")->click();
    // The header insert succeeded and stays committed although the numbering update failed, so
    // sorszam still reads 20260013.
    EXPECT_EQ(e.f.ui.messages, QStringList{"Hiba93: Új UPDATE Sorszam -ba "});
    EXPECT_EQ(e.f.scalar("SELECT count(*) FROM fjfej WHERE f_bszam = '20260014'"), "1");
    EXPECT_EQ(e.f.scalar("SELECT a_fjbszam FROM sorszam WHERE a_akod = '1'"), "20260013");

    // A failed header update rolls back and keeps the screen open.
    e.f.exec(
        "CREATE TRIGGER T_NO_FJFEJ FOR FJFEJ BEFORE UPDATE AS BEGIN EXCEPTION E_NO_WRITE; END");
    e.f.ui.messages.clear();
    // The header written above is opened for change through the list query, in the same way as the
    // hidden-fields test.
    TForm8::openList(e.f.app());
    e.f.data().query("ZQ10").locate("f_bszam", "20260014", false, false);
    e.f.run().ticketEntryMode = "Felvásárlási jegy módositás";
    TForm9 change(e.f.app());
    change.fill();
    change.show();
    button(change, "OK")->click();
    EXPECT_EQ(e.f.ui.messages, QStringList{"Hiba95: Módositás, UPDATE a Fjegy fejben "});
    EXPECT_TRUE(change.isVisible());
}

// 99999999 + 1 does not fit the eight-character number columns: the screen shows the number
// and stays open, and writing under it fails on the line entry's error path.
TEST(TicketEntry, TheNumberAfter99999999IsShownButCannotBeWritten) {
    AppFixture f(true);
    f.chooseBuyer("1");
    f.exec("UPDATE sorszam SET a_fjbszam = '99999999' WHERE a_akod = '1'");
    const QString before = f.scalar("SELECT count(*) FROM fjsor");
    f.run().ticketEntryMode = newMode;
    TForm9 screen(f.app());
    screen.show();
    QCoreApplication::processEvents();
    // numberAfter turns 99999999 into the nine-digit 100000000 with no error. The failure comes
    // later, from deleting leftover lines under that number.
    EXPECT_EQ(edit(screen, "F_BSZAM")->text(), "100000000");
    ASSERT_FALSE(f.ui.messages.isEmpty());
    EXPECT_EQ(f.ui.messages.first(), "Hiba91: Fjsor DELETE törlése mert nem volt fejrésze ");
    EXPECT_TRUE(screen.isVisible());

    f.ui.messages.clear();
    f.ui.onModal["TForm10"] = [](QDialog& d) {
        for (const char* name :
             {"S_MEGNEVEZES", "S_VTSZ", "S_BRUTTO", "S_MEGY", "S_EAR", "S_KOMPMERTEKE"})
            edit(d, name)->setText("1");
        button(d, "OK")->click();
        return d.result();
    };
    button(screen, "Új")->click();
    ASSERT_FALSE(f.ui.messages.isEmpty());
    // The line write fails with Hiba103 and leaves the fjsor count unchanged.
    EXPECT_EQ(f.ui.messages.first(), "Hiba103: Új, INSERT a fjsorban ");
    EXPECT_EQ(f.scalar("SELECT count(*) FROM fjsor"), before);
    EXPECT_TRUE(screen.isVisible());
}

// The database holds no sorszam row for buyer 1 until the insert below, so opening reports one
// error and the screen does not stay visible. Once a row with 20240000 exists, the next screen
// numbers its ticket 20240001.
TEST(TicketEntry, WithoutANumberingRowNoTicketStarts) {
    AppFixture f;
    f.chooseBuyer("1");
    f.run().ticketEntryMode = newMode;
    TForm9 screen(f.app());
    f.ui.showModal(screen);
    EXPECT_EQ(f.ui.errors.size(), 1);
    EXPECT_FALSE(screen.isVisible());

    f.exec("INSERT INTO sorszam (a_fjbszam, a_akod) VALUES ('20240000', '1')");
    TForm9 first(f.app());
    first.show();
    EXPECT_EQ(edit(first, "F_BSZAM")->text(), "20240001");
}

// A cancelled entry's line left under the new number is deleted when the entry opens, committed
// at once: a failed line write's rollback does not bring it back, and the saved ticket holds only
// the line typed into it — also when an earlier cancelled entry deleted it (the second entry then
// finds no leftover of its own).
TEST(TicketEntry, ALeftoverLineStaysOutOfTheTicketAfterAFailedLineWrite) {
    // Runs once with the leftover line found by the saving entry itself, and once after a
    // cancelled entry has already deleted it.
    for (const bool cancelledEntryFirst : {false, true}) {
        SCOPED_TRACE(cancelledEntryFirst ? "after a cancelled entry" : "first entry");
        AppFixture f(true);
        f.chooseBuyer("1");
        // A line with brutto 7 is committed under 20260014, the number the next entry will take.
        f.exec(
            "INSERT INTO fjsor (s_bszam, s_megnevezes, s_brutto, s_akod) VALUES ('20260014', "
            "'Félbehagyott', 7, '1')");
        f.data().commit();
        f.run().ticketEntryMode = newMode;
        if (cancelledEntryFirst) {
            TForm9 cancelled(f.app());
            cancelled.show();
            ASSERT_EQ(edit(cancelled, "F_BSZAM")->text(), "20260014");
            button(cancelled, "Mégsem")->click();
        }
        TForm9 screen(f.app());
        screen.show();
        ASSERT_EQ(edit(screen, "F_BSZAM")->text(), "20260014");
        pickProducer(f, "3");
        screen.producerButton()->click();

        pickProduct(f, "1");
        f.ui.onModal["TForm10"] = [](QDialog& d) {
            button(d, "Termék")->click();
            edit(d, "S_BRUTTO")->setText("5");
            edit(d, "S_KOMPMERTEKE")->setText(QString(40, QLatin1Char('9')));  // overflows
            button(d, "OK")->click();
            EXPECT_TRUE(d.isVisible()) << "the failed line stays on screen";
            d.reject();
            return d.result();
        };
        // The overflowing compensation makes the line write fail with Hiba103. The rollback must
        // not bring the leftover line back into the line query, which stays empty.
        button(screen, "Új")->click();
        ASSERT_FALSE(f.ui.messages.isEmpty());
        EXPECT_EQ(f.ui.messages.first(), "Hiba103: Új, INSERT a fjsorban ");
        EXPECT_EQ(f.data().query("ZQ20").rowCount(), 0) << "the leftover line is not shown";
        f.ui.messages.clear();
        // Saving with no line is refused, which shows the leftover was not counted.
        button(screen, "OK")->click();
        EXPECT_EQ(f.ui.messages.value(0), "Nincs a felvásárlási jegynek tételsora!");

        lineWith(f, "1", "5");
        button(screen, "Új")->click();
        button(screen, "OK")->click();
        ASSERT_EQ(screen.result(), QDialog::Accepted) << f.ui.messages.join(" | ").toStdString();
        // The saved ticket holds one line with brutto 5, so the leftover with 7 is gone. The sum
        // prints with four decimals, as the database formats it.
        EXPECT_EQ(committed(f,
                            "SELECT count(*) || ' ' || sum(s_brutto) FROM fjsor WHERE s_bszam = "
                            "'20260014'"),
                  "1 5.0000");
    }
}
