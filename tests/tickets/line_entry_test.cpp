/*
 * Tests of the line entry screen TForm10 on the demo database, driven through its fields and
 * buttons. Each test builds a Lines helper, which chooses buyer 1 and writes the Form10 settings,
 * then opens screens in add or change mode. The ticket is handed to the screen as three callbacks:
 * the number, the producer code and the weight deduction percent. The checks read the messages and
 * focus recorded by the RecordingUi, the screen's own state, and the fjsor rows through SQL.
 * Nothing is typed into the ticket header.
 */
#include "tickets/line_entry.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "support/app_fixture.h"
#include "ticket_test_support.h"

using namespace tickets_test;

namespace {
// screen() stores one of these texts in run().lineEntryMode before it builds the screen, so the
// mode has to be chosen when the screen is opened.
const QString addMode = QStringLiteral("Új tételsor");
const QString changeMode = QStringLiteral("Felvásárlási jegy módositás");

// Lines of an open ticket 20260014 of producer 1 on the demo database; the ticket's weight
// deduction percent is `percent` at the moment a line is written.
struct Lines {
    AppFixture f{true};
    // The third setTicket callback returns this member each time it is called, so a test can
    // change it after the screen exists; setting it to "2" just before OK writes s_levonszaz 2.
    QString percent = QStringLiteral("0");

    // Edit10Visible=1 shows S_BIZONYLAT, and Edit8Text=12 becomes the start value of
    // S_KOMPMERTEKE; SettingsAndTheProductChoice checks both.
    explicit Lines(const QByteArray& form10 = "[Form10]\r\nEdit10Visible=1\r\nEdit8Text=12\r\n") {
        f.chooseBuyer("1");
        writeSettings(f, {}, form10);
    }
    // The callbacks capture this Lines, so it must outlive every screen it returns; the tests
    // declare the Lines first for that reason.
    std::unique_ptr<TForm10> screen(const QString& mode) {
        f.run().lineEntryMode = mode;
        auto s = std::make_unique<TForm10>(f.app());
        s->setTicket({[] { return QStringLiteral("20260014"); }, [] { return QStringLiteral("1"); },
                      [this] { return percent; }});
        return s;
    }
    // Fills all six fields that OK requires; "100,5" uses the decimal comma.
    void fillValid(TForm10& s) {
        for (const auto& [name, value] : {std::pair{"S_MEGNEVEZES", "Alma"},
                                          {"S_VTSZ", "0808"},
                                          {"S_BRUTTO", "10"},
                                          {"S_MEGY", "kg"},
                                          {"S_EAR", "100,5"},
                                          {"S_KOMPMERTEKE", "12"}}) {
            s.field(QString::fromLatin1(name))->setText(QString::fromUtf8(value));
        }
    }
    // The column text is pasted into the SQL unquoted, so expressions such as count(*) work too;
    // the default condition limits it to ticket 20260014.
    QString column(const char* name,
                   const QString& where = QStringLiteral("s_bszam = '20260014'")) {
        return f.scalar(
            QStringLiteral("SELECT %1 FROM fjsor WHERE %2").arg(QString::fromLatin1(name), where));
    }
};
}  // namespace

TEST(LineEntry, ChecksEachRequiredFieldInOrder) {
    Lines l;
    auto s = l.screen(addMode);
    s->show();
    EXPECT_EQ(s->field("S_BSZAM")->text(), "20260014");
    // The setting pre-fills this field with 12, so it is cleared to let the last check fire.
    s->field("S_KOMPMERTEKE")->clear();
    const std::pair<const char*, const char*> order[] = {
        {"S_MEGNEVEZES", "Nincs megadva a megnevezés!"},
        {"S_VTSZ", "Nincs megadva a VTSZ!"},
        {"S_BRUTTO", "Nincs megadva a mennyiség!"},
        {"S_MEGY", "Nincs megadva a mennyiség egység!"},
        {"S_EAR", "Nincs megadva az egységár!"},
        {"S_KOMPMERTEKE", "Nincs megadva a komp.mértéke!"},
    };
    for (const auto& [name, message] : order) {
        l.f.ui.messages.clear();
        button(*s, "OK")->click();
        EXPECT_EQ(l.f.ui.messages, QStringList{QString::fromUtf8(message)});
        EXPECT_EQ(l.f.ui.lastFocus, s->field(QString::fromLatin1(name)));
        // Any non-empty text passes the check, so the next OK reaches the next field in the order.
        s->field(QString::fromLatin1(name))->setText("1");
    }
    // While any check fails, no line is written.
    EXPECT_EQ(l.column("count(*)"), "0");
    l.f.ui.messages.clear();
    button(*s, "OK")->click();
    EXPECT_EQ(l.f.ui.messages, QStringList());
    EXPECT_EQ(l.column("count(*)"), "1");
}

TEST(LineEntry, NegativeQuantityAndTheHeadersPercentAtWriteTime) {
    Lines l;
    auto add = l.screen(addMode);
    add->show();
    l.fillValid(*add);
    add->field("S_BRUTTO")->clear();
    // The field admits the minus sign but not the letter.
    QTest::keyClicks(add->field("S_BRUTTO"), "-5x");  // the letter is not admitted
    EXPECT_EQ(add->field("S_BRUTTO")->text(), "-5");
    // The percent changes after the screen opened and still counts, because it is read when the
    // line is written.
    l.percent = "2";
    button(*add, "OK")->click();
    EXPECT_EQ(add->result(), QDialog::Accepted);
    EXPECT_EQ(committed(l.f, "SELECT count(*) FROM fjsor WHERE s_bszam = '20260014'"),
              "1");  // committed at once
    EXPECT_EQ(l.column("s_brutto"), "-5");
    EXPECT_EQ(l.column("s_levonszaz"), "2");
    EXPECT_EQ(l.column("s_akod"), "1");
    // Worked example: 5 less 2 % is 4,9, so -5 gives -4,9.
    EXPECT_EQ(l.column("s_netto"),
              "-4,9");  // the database applies the 2 % to the negative quantity
    // A reference to the grid's query, so later reads reflect its reloads after each save.
    const Query& lines = l.f.data().query("ZQ20");
    EXPECT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(l.f.data().query("ZQ31").text("o_kod"), "1");

    // A later header percent reaches only lines written afterwards.
    l.percent = "3";
    auto second = l.screen(addMode);
    second->show();
    l.fillValid(*second);
    button(*second, "OK")->click();
    EXPECT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.recNo(), 1);  // on the new line
    // The line written earlier keeps its percent of 2.
    EXPECT_EQ(l.column("s_levonszaz", "s_brutto = -5"), "2");

    // Changing the first line rewrites it with the current percent, and the grid stays on it.
    l.f.data().query("ZQ20").first();
    auto change = l.screen(changeMode);
    ASSERT_TRUE(change->fill());
    change->show();
    EXPECT_EQ(change->field("S_KOMPMERTEKE")->text(), "12");  // the line's, not the start value
    EXPECT_EQ(change->field("S_EAR")->text(), "100,5");
    change->field("S_BRUTTO")->setText("-6");
    button(*change, "OK")->click();
    EXPECT_EQ(l.column("s_levonszaz", "s_brutto = -6"), "3");
    // Still two lines: a change updates the line and does not add one.
    EXPECT_EQ(l.column("count(*)"), "2");
    EXPECT_EQ(lines.text("s_brutto"), "-6");
}

TEST(LineEntry, SettingsAndTheProductChoice) {
    // Edit10Visible=0 hides S_BIZONYLAT.
    Lines l("[Form10]\r\nEdit10Visible=0\r\nEdit8Text=12\r\n");
    auto s = l.screen(addMode);
    s->show();
    EXPECT_FALSE(s->field("S_BIZONYLAT")->isVisibleTo(s.get()));
    EXPECT_EQ(s->field("S_KOMPMERTEKE")->text(), "12");

    // The name prefix positions the product list; closing it without a pick still copies its row.
    s->field("S_MEGNEVEZES")->setText("meg");
    button(*s, "Termék")->click();
    EXPECT_EQ(l.f.run().productNamePrefix, "meg");
    const std::pair<const char*, const char*> copied[] = {
        {"S_MEGNEVEZES", "Meggy"}, {"S_VTSZ", "08092100"}, {"S_MEGY", "kg"},     {"S_EAR", "320"},
        {"S_KOMPMERTEKE", "12"},   {"S_TERMEKKOD", "8"},   {"S_BIZONYLAT", "11"}};
    for (const auto& [name, value] : copied)
        EXPECT_EQ(s->field(QString::fromLatin1(name))->text(), QString::fromUtf8(value)) << name;
    EXPECT_EQ(s->focusWidget(), s->field("S_BRUTTO"));

    // The next Termék click then picks product 1, whose own 7 replaces the start value 12.
    pickProduct(l.f, "1");  // 7 % replaces the start value
    button(*s, "Termék")->click();
    EXPECT_EQ(s->field("S_KOMPMERTEKE")->text(), "7");
    EXPECT_EQ(s->field("S_MEGNEVEZES")->text(), "Étkezési búza");

    // A second Lines with the default settings shows S_BIZONYLAT.
    Lines shown;
    auto visible = shown.screen(addMode);
    visible->show();
    EXPECT_TRUE(visible->field("S_BIZONYLAT")->isVisibleTo(visible.get()));
}

TEST(LineEntry, FailuresShowTheirNumberedMessages) {
    Lines l;
    l.f.exec("CREATE EXCEPTION E_NO_WRITE 'no write'");
    // The trigger makes every insert or update of fjsor fail, so both the add and the change below
    // fail.
    l.f.exec(
        "CREATE TRIGGER T_NO_LINE FOR FJSOR BEFORE INSERT OR UPDATE AS BEGIN EXCEPTION E_NO_WRITE; "
        "END");
    auto add = l.screen(addMode);
    add->show();
    l.fillValid(*add);
    button(*add, "OK")->click();
    EXPECT_EQ(l.f.ui.messages, QStringList{"Hiba103: Új, INSERT a fjsorban "});
    EXPECT_TRUE(add->isVisible()) << "the typed line stays for another try";
    EXPECT_EQ(add->field("S_BRUTTO")->text(), "10");
    EXPECT_TRUE(l.f.data().query("ZQ20").active());  // reloaded

    // With the grid's query closed, the change screen has no line to load, so fill() fails with
    // Hiba101.
    l.f.data().query("ZQ20").close();
    l.f.ui.messages.clear();
    auto unreadable = l.screen(changeMode);
    EXPECT_FALSE(unreadable->fill());
    EXPECT_EQ(l.f.ui.messages,
              QStringList{"Hiba101: a terméksor feltöltésben való megjelenitésekor!"});

    // Reopening the grid on ticket 20260001 gives a line to load; the trigger still refuses its
    // update.
    l.f.data().query("ZQ20").setSql("SELECT * FROM fjsor WHERE s_bszam = '20260001'");
    l.f.data().query("ZQ20").open();
    l.f.ui.messages.clear();
    auto change = l.screen(changeMode);
    ASSERT_TRUE(change->fill());
    change->show();
    change->field("S_BRUTTO")->setText("1");
    button(*change, "OK")->click();
    EXPECT_EQ(l.f.ui.messages, QStringList{"Hiba104: Módosit, UPDATE a fjsorban "});
    EXPECT_NE(l.column("s_brutto", "s_bszam = '20260001'"), "1");
}

// Another connection changes or deletes the line after the change screen loaded it: the save is
// refused naming the line, the typed quantity stays, and the line stays as the other one left it.
TEST(LineEntry, AChangeIsNotSavedOverTheLineAsAnotherDeskLeftIt) {
    // otherDesk is run by a second connection. message is the expected refusal. stored is s_vtsz
    // and the integer quantity afterwards: "" when the line is gone, and 10 rather than 20 when
    // the change is refused.
    const struct {
        const char* otherDesk;
        const char* message;
        const char* stored;
    } cases[] = {
        {"UPDATE fjsor SET s_vtsz = '0808109' WHERE s_bszam = '20260014'",
         "Hiba100: A(z) 20260014 felvásárlási jegy \"Alma\" tételsorát időközben egy másik gépen "
         "módosították!",
         "0808109 10"},
        {"DELETE FROM fjsor WHERE s_bszam = '20260014'",
         "Hiba100: A(z) 20260014 felvásárlási jegy \"Alma\" tételsorát időközben törölték!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherDesk);
        // A fresh fixture for each case, so each starts with no line on the ticket.
        Lines l;
        auto add = l.screen(addMode);
        add->show();
        l.fillValid(*add);
        button(*add, "OK")->click();
        auto change = l.screen(changeMode);
        ASSERT_TRUE(change->fill());
        change->show();
        change->field("S_BRUTTO")->setText("20");

        // A separate connection, committed before the save, stands in for the other desk.
        Database other;
        other.attach(l.f.folder() + "/termaro.fdb", TData::userName, TData::password,
                     TData::charset);
        other.execute(QString::fromLatin1(c.otherDesk), {});
        other.commit();
        other.detach();
        l.f.ui.messages.clear();
        button(*change, "OK")->click();
        EXPECT_EQ(l.f.ui.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(change->isVisible());
        EXPECT_EQ(change->field("S_BRUTTO")->text(), "20");
        EXPECT_EQ(l.column("s_vtsz || ' ' || CAST(s_brutto AS INTEGER)"), c.stored);
    }
}
