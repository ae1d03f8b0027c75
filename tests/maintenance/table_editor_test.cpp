// The raw table editor: the access codes and what closes their dialog, committing each post and
// delete at once, the checks before posting, and an older database.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "maintenance/table_editor.h"
#include "support/app_fixture.h"

namespace {

// The three ways the code dialog can be closed: its OK button, its cancel button or the Escape
// key.
enum class Close { Ok, Cancel, Escape };

// Answers the code dialog with `code`, closing it as the user would.
void answerCode(RecordingUi& ui, const QString& code, Close how = Close::Ok) {
    // Runs when a dialog of this class is shown modally. It returns the dialog's own result, so
    // the caller sees accepted or rejected exactly as the dialog decided.
    ui.onModal["TPasswordDlg"] = [code, how](QDialog& d) {
        auto* password = d.findChild<QLineEdit*>("Password");
        password->setText(code);
        if (how == Close::Escape) {
            // The Escape key is sent to the line edit, so the dialog closes through its own key
            // handling rather than through a button.
            QTest::keyClick(password, Qt::Key_Escape);
        } else {
            // Every button with the matching caption is clicked; the loop has no break.
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                if (b->text() == (how == Close::Ok ? "OK" : "Mégsem")) b->click();
            }
        }
        return d.result();
    };
}

// Returns the first push button with exactly this caption, or nullptr. Callers click the result
// directly, so a wrong caption crashes the test instead of failing it.
QPushButton* button(QWidget& screen, const QString& caption) {
    for (QPushButton* b : screen.findChildren<QPushButton*>()) {
        if (b->text() == caption) return b;
    }
    return nullptr;
}

// The five tables the first code unlocks, as read-only flags.
std::vector<bool> fiveLocked(TData& data) {
    std::vector<bool> locked;
    // Tables are numbered from 1 in the data, so element n-1 of the result holds table n.
    for (int n = 1; n <= 5; ++n) locked.push_back(data.table(n).readOnly);
    return locked;
}
const std::vector<bool> allLocked(5, true);
const std::vector<bool> noneLocked(5, false);

// The editor on a table: its grid, model and navigator buttons.
struct Grid {
    // The screen is held by reference and must outlive the Grid. The number selects the widgets
    // named DBGrid<n> and DBNavigator<n>.
    TForm22& screen;
    int number;
    QTableView* grid() {
        return screen.findChild<QTableView*>(QStringLiteral("DBGrid%1").arg(number));
    }
    QAbstractItemModel* model() { return grid()->model(); }
    // Matches header text exactly and returns -1 when no column has that name;
    // AnOlderDatabaseShowsOnlyItsColumns relies on that -1.
    int column(const QString& name) {
        for (int c = 0; c < model()->columnCount(); ++c) {
            if (model()->headerData(c, Qt::Horizontal).toString() == name) return c;
        }
        return -1;
    }
    // Returns the model's verdict: false means the model refused the edit, as it does for the
    // read-only columns. Checks on the value's content run only at post.
    bool type(int row, const QString& name, const QString& text) {
        return model()->setData(model()->index(row, column(name)), text, Qt::EditRole);
    }
    // The navigator's tool buttons are found by object name: "insert", "post", "delete", "refresh"
    // and "last".
    void press(const char* navigatorButton) {
        screen.findChild<QWidget*>(QStringLiteral("DBNavigator%1").arg(number))
            ->findChild<QToolButton*>(navigatorButton)
            ->click();
    }
};

// Counts rows with `where` through a query of the pool.
int count(AppFixture& f, const QString& sql) {
    // QString::toInt gives 0 for text that is not a number, so a failed query reads as an empty
    // table.
    return f.scalar(sql).toInt();
}

}  // namespace

TEST(TableEditor, OnlyOkWithTheRightCodeUnlocks) {
    struct Case {
        const char* code;
        Close how;
        std::vector<bool> locked;
        bool buyerGridShown;
    };
    // Only OK with an exact code unlocks anything. The first code unlocks tables 1 to 5. The
    // second code also unlocks table 6 and shows its grid. Changed case, an empty or shortened
    // code, and either cancel path leave all five tables locked.
    const Case cases[] = {
        {"581926047", Close::Ok, noneLocked, false},
        {"kqv", Close::Ok, noneLocked, true},
        {"KQV", Close::Ok, allLocked, false},  // case counts
        {"", Close::Ok, allLocked, false},
        {"58192604", Close::Ok, allLocked, false},
        {"kqv", Close::Cancel, allLocked, false},
        {"581926047", Close::Cancel, allLocked, false},
        {"581926047", Close::Escape, allLocked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(static_cast<int>(c.how)));
        AppFixture f;
        f.data().table(6).readOnly = true;  // to see whether the second code opens it
        TForm22 screen(f.app());
        screen.show();
        answerCode(f.ui, c.code, c.how);
        button(screen, "Szerkeszt")->click();
        EXPECT_EQ(fiveLocked(f.data()), c.locked);
        // Table 6's read-only flag is the exact inverse of whether its grid and navigator are
        // shown.
        EXPECT_EQ(f.data().table(6).readOnly, !c.buyerGridShown);
        EXPECT_EQ(!screen.findChild<QTableView*>("DBGrid6")->isHidden(), c.buyerGridShown);
        EXPECT_EQ(!screen.findChild<QWidget*>("DBNavigator6")->isHidden(), c.buyerGridShown);
        // A wrong code is refused silently: no message is recorded in any case.
        EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join("\n").toStdString();
    }
}

TEST(TableEditor, TheMKeyUnlocksNothingAndClosingLocksAgain) {
    AppFixture f;
    {
        TForm22 screen(f.app());
        screen.show();
        for (const char* caption : {"Szerkeszt", "Mégsem"}) {
            // The M key is pressed on both buttons, with and without Shift. It must unlock nothing
            // and open no code dialog.
            QTest::keyClick(button(screen, caption), Qt::Key_M);
            QTest::keyClick(button(screen, caption), Qt::Key_M, Qt::ShiftModifier);
        }
        EXPECT_EQ(fiveLocked(f.data()), allLocked);
        Grid termek{screen, 4};
        EXPECT_FALSE((termek.model()->flags(termek.model()->index(0, 1)) & Qt::ItemIsEditable));

        answerCode(f.ui, "581926047");
        button(screen, "Szerkeszt")->click();
        ASSERT_EQ(fiveLocked(f.data()), noneLocked);
        // Cancelling closes the screen and relocks all five tables, even after a correct code.
        button(screen, "Mégsem")->click();
        EXPECT_FALSE(screen.isVisible());
        EXPECT_EQ(fiveLocked(f.data()), allLocked);
    }
    // A screen opened afterwards starts locked, with table 1's grid shown and the table 6 grid
    // hidden.
    TForm22 again(f.app());
    again.show();
    EXPECT_EQ(fiveLocked(f.data()), allLocked);
    EXPECT_FALSE((Grid{again, 1}.grid()->isHidden()));
    EXPECT_TRUE((Grid{again, 6}.grid()->isHidden()));
}

TEST(TableEditor, PostsAndDeletesAreCommittedAtOnce) {
    AppFixture f;
    TForm22 screen(f.app());
    screen.show();
    answerCode(f.ui, "581926047");
    button(screen, "Szerkeszt")->click();
    Grid termek{screen, 4};
    // The fixture's termek table starts empty, so the rows below are the only ones present.
    ASSERT_EQ(termek.model()->rowCount(), 0);

    termek.press("insert");
    ASSERT_EQ(termek.model()->rowCount(), 1);
    EXPECT_TRUE(termek.type(0, "T_KOD", "B1"));
    EXPECT_TRUE(termek.type(0, "T_MEGNEVEZES", "Búza őszi"));
    // The decimal comma is accepted; the stored value reads back as 12.5000.
    EXPECT_TRUE(termek.type(0, "T_EAR", "12,5"));
    termek.press("post");
    termek.press("insert");
    EXPECT_TRUE(termek.type(1, "T_KOD", "B2"));
    termek.press("post");
    ASSERT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join("\n").toStdString();
    EXPECT_EQ(termek.model()->rowCount(), 2);

    // A change of an existing row, then a later write elsewhere that is rolled back.
    EXPECT_TRUE(termek.type(0, "T_VTSZ", "1001"));
    termek.press("post");
    // The write goes through the program's shared connection and is then rolled back. If the
    // grid's posts were still inside that transaction, they would be undone too; B1's values and
    // the row count of 2 survive, so each post was committed on its own.
    f.data().database().execute("INSERT INTO termek (t_kod) VALUES ('X')", {});
    f.data().rollback();
    EXPECT_EQ(f.scalar("SELECT t_megnevezes || '|' || t_ear || '|' || t_vtsz FROM termek "
                       "WHERE t_kod = 'B1'"),
              "Búza őszi|12.5000|1001");
    EXPECT_EQ(count(f, "SELECT COUNT(*) FROM termek"), 2);
    termek.press("refresh");  // the rollback closed the table views

    // A deletion asks first; No keeps the row.
    termek.grid()->setCurrentIndex(termek.model()->index(1, 0));
    // ui.answers feeds the confirmation prompt: No first leaves both rows; Yes on the second
    // delete removes B2.
    f.ui.answers = {false};
    termek.press("delete");
    EXPECT_EQ(count(f, "SELECT COUNT(*) FROM termek"), 2);
    f.ui.answers = {true};
    termek.press("delete");
    EXPECT_EQ(termek.model()->rowCount(), 1);
    // Again a write on the shared connection is rolled back. The single remaining row is still B1
    // and the count stays 1, so the deletion was committed at once.
    f.data().database().execute("UPDATE termek SET t_kod = 'Y'", {});
    f.data().rollback();
    EXPECT_EQ(f.scalar("SELECT COUNT(*) || MIN(t_kod) FROM termek"), "1B1");
    // Exactly two messages are recorded: one confirmation prompt for each delete press.
    ASSERT_EQ(f.ui.messages.size(), 2);
    EXPECT_TRUE(f.ui.messages[0].startsWith("Biztosan törli a(z) TERMEK tábla kijelölt sorát"));
}

TEST(TableEditor, ClosingAsksAboutAChangeNotPosted) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        AppFixture f;
        f.exec("INSERT INTO termek (t_kod, t_megnevezes) VALUES ('A', 'Alma')");
        TForm22 screen(f.app());
        screen.show();
        answerCode(f.ui, "581926047");
        button(screen, "Szerkeszt")->click();
        Grid termek{screen, 4};
        EXPECT_TRUE(termek.type(0, "T_MEGNEVEZES", "Körte"));
        // "I" in the vertical header marks the edited row as changed but not posted.
        EXPECT_EQ(termek.model()->headerData(0, Qt::Vertical).toString(), "I");
        // The answer given to the prompt on closing: Yes posts the pending change, No discards it.
        f.ui.answers = {keep};
        button(screen, "Mégsem")->click();
        EXPECT_FALSE(screen.isVisible());
        EXPECT_EQ(f.ui.messages,
                  QStringList{"A(z) TERMEK tábla módosított sora nincs rögzítve. Rögzíti?"});
        // The stored name follows the answer, Körte if it was posted and Alma if it was dropped.
        // In both cases the screen is closed and the five tables are relocked.
        EXPECT_EQ(f.scalar("SELECT t_megnevezes FROM termek"), keep ? "Körte" : "Alma");
        EXPECT_EQ(fiveLocked(f.data()), allLocked);
    }
}

TEST(TableEditor, RefusesValuesTheColumnCannotHoldBeforeWriting) {
    struct Case {
        int table;
        const char* column;
        const char* text;
        const char* message;
    };
    // One case per check made before writing: text length, a character the database cannot store,
    // too many decimals, text that is not a number, a number too large, a fraction in an integer
    // column, an integer above 2147483647, an impossible date (month 13 in yyyy.mm.dd) and a
    // number with two dots.
    const Case cases[] = {
        {4, "T_KOD", "ABCDEF",
         "A(z) \"T_KOD\" mező legfeljebb 5 karakteres, a beírt szöveg 6 karakter. Kérem javítsa!"},
        {4, "T_MEGNEVEZES", "Búza Ω",
         "A(z) \"T_MEGNEVEZES\" mező olyan karaktert tartalmaz (Ω), amely nem tárolható az "
         "adatbázisban. Kérem javítsa!"},
        {4, "T_EAR", "12,34567",
         "A(z) \"T_EAR\" mező legfeljebb 4 tizedesjegyet fogad el: \"12,34567\". Kérem javítsa!"},
        {4, "T_EAR", "12a", "A(z) \"T_EAR\" mező tartalma nem szám: \"12a\". Kérem javítsa!"},
        {4, "T_EAR", "123456789012345,5",
         "A(z) \"T_EAR\" mező ekkora számot nem fogad el: \"123456789012345,5\". Kérem javítsa!"},
        {4, "T_KOMPMERTEKE", "1,5",
         "A(z) \"T_KOMPMERTEKE\" mező tartalma nem egész szám: \"1,5\". Kérem javítsa!"},
        {3, "O_FHAT", "3000000000",
         "A(z) \"O_FHAT\" mező ekkora egész számot nem fogad el: \"3000000000\". Kérem javítsa!"},
        {1, "F_KELT", "2024.13.01",
         "A(z) \"F_KELT\" mező tartalma nem dátum (éééé.hh.nn): \"2024.13.01\". Kérem javítsa!"},
        {1, "F_SUMVAR", "1.5.5",
         "A(z) \"F_SUMVAR\" mező tartalma nem szám: \"1.5.5\". Kérem javítsa!"},
    };
    // Indexed by grid number; the empty entry 0 lets tables[c.table] line up with tables 1 to 4.
    const char* const tables[] = {"", "fjfej", "fjsor", "ostermelo", "termek"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AppFixture f;
        TForm22 screen(f.app());
        screen.show();
        answerCode(f.ui, "581926047");
        button(screen, "Szerkeszt")->click();
        Grid page{screen, c.table};
        page.press("insert");
        // Typing is accepted; the refusal comes only when the row is posted.
        ASSERT_TRUE(page.type(0, c.column, c.text));
        page.press("post");
        EXPECT_EQ(f.ui.messages.size(), 1);
        EXPECT_EQ(f.ui.messages.value(0).toStdString(), c.message);
        // After the message, focus returns to the grid and the current cell moves to the offending
        // column.
        EXPECT_EQ(f.ui.lastFocus, page.grid());
        EXPECT_EQ(page.grid()->currentIndex().column(), page.column(c.column));
        // Nothing written; the typed row stays to be corrected.
        EXPECT_EQ(count(f, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tables[c.table])), 0);
        EXPECT_EQ(page.model()->rowCount(), 1);
        // The typed text is kept exactly as entered so that it can be corrected.
        EXPECT_EQ(page.model()->data(page.model()->index(0, page.column(c.column))).toString(),
                  c.text);
    }
}

TEST(TableEditor, IdentityAndComputedColumnsStayReadOnly) {
    AppFixture f;
    // One row is inserted so that row 0 exists and the cells checked below are real.
    f.exec("INSERT INTO fjsor (s_bszam, s_brutto, s_ear) VALUES ('1', 10, 2)");
    TForm22 screen(f.app());
    screen.show();
    answerCode(f.ui, "581926047");
    button(screen, "Szerkeszt")->click();
    Grid fjsor{screen, 2};
    // Each of these columns carries no editable flag and refuses setData. S_BRUTTO on the same row
    // stays editable, so the lock is per column and not per row.
    for (const char* column : {"ID_FJSOR", "S_NETTO", "S_FELVAR", "S_VETELAR"}) {
        SCOPED_TRACE(column);
        const QModelIndex cell = fjsor.model()->index(0, fjsor.column(column));
        EXPECT_FALSE((fjsor.model()->flags(cell) & Qt::ItemIsEditable));
        EXPECT_FALSE(fjsor.model()->setData(cell, "5", Qt::EditRole));
    }
    EXPECT_TRUE((fjsor.model()->flags(fjsor.model()->index(0, fjsor.column("S_BRUTTO"))) &
                 Qt::ItemIsEditable));
}

TEST(TableEditor, AnOlderDatabaseShowsOnlyItsColumns) {
    AppFixture f(TestDatabase::Older);
    TForm22 screen(f.app());
    screen.show();
    answerCode(f.ui, "581926047");
    button(screen, "Szerkeszt")->click();
    Grid producers{screen, 3};
    // The older layout has 34 columns. None of the columns added by the upgrades is shown, and
    // O_FELJEGYZ is the last one, at index 33.
    EXPECT_EQ(producers.model()->columnCount(), 34);
    for (const char* gone : {"O_MNYPTAG", "O_FELIR", "O_IGSZAM1", "O_ERVKELT1", "O_CSGAZD1"})
        EXPECT_EQ(producers.column(gone), -1) << gone;
    EXPECT_EQ(producers.column("O_FELJEGYZ"), 33);

    producers.press("insert");
    EXPECT_TRUE(producers.type(0, "O_KOD", "7"));
    EXPECT_TRUE(producers.type(0, "O_KAMARA", "1234567890"));
    // Posting a row with only these two columns set succeeds without a message on the older
    // layout.
    producers.press("post");
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join("\n").toStdString();
    EXPECT_EQ(f.scalar("SELECT o_kamara FROM ostermelo WHERE o_kod = '7'"), "1234567890");
}

TEST(TableEditor, ARowTheDatabaseRefusesStaysToBeCorrected) {
    AppFixture f;
    // A unique index on t_kod lets the database itself refuse a second 'A', one that the editor's
    // own checks would pass.
    f.exec("CREATE UNIQUE INDEX termek_kod_test ON termek (t_kod)");
    f.exec("INSERT INTO termek (t_kod) VALUES ('A')");
    TForm22 screen(f.app());
    screen.show();
    answerCode(f.ui, "581926047");
    button(screen, "Szerkeszt")->click();
    Grid termek{screen, 4};
    termek.press("insert");
    EXPECT_TRUE(termek.type(1, "T_KOD", "A"));
    termek.press("post");
    // The refusal arrives as an error naming the index. The row stays marked "*" as a new row not
    // yet posted.
    ASSERT_EQ(f.ui.errors.size(), 1);
    EXPECT_TRUE(f.ui.errors[0].contains("TERMEK_KOD_TEST")) << f.ui.errors[0].toStdString();
    EXPECT_EQ(termek.model()->headerData(1, Qt::Vertical).toString(), "*");
    // Corrected, it posts.
    EXPECT_TRUE(termek.type(1, "T_KOD", "B"));
    // Once corrected, the same row posts with no further error, leaving rows A and B.
    termek.press("post");
    EXPECT_EQ(f.ui.errors.size(), 1);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) || MAX(t_kod) FROM termek"), "2B");
    EXPECT_EQ(termek.model()->rowCount(), 2);
}

TEST(TableEditor, APostedRowStaysCurrentInALongTable) {
    AppFixture f;
    // Inserts codes 1 to 300. Deleting code 150 leaves 299 rows, so the last row's index is 298.
    f.exec(
        "INSERT INTO termek (t_kod) WITH RECURSIVE n AS (SELECT 1 AS i FROM rdb$database "
        "UNION ALL SELECT i + 1 FROM n WHERE i < 300) SELECT i FROM n");
    f.exec("DELETE FROM termek WHERE t_kod = '150'");
    TForm22 screen(f.app());
    screen.show();
    answerCode(f.ui, "581926047");
    button(screen, "Szerkeszt")->click();
    Grid termek{screen, 4};
    termek.press("last");
    const int last = termek.grid()->currentIndex().row();
    ASSERT_EQ(last, 298);
    EXPECT_TRUE(termek.type(last, "T_MEGNEVEZES", "Utolsó"));
    termek.press("post");
    // After posting, the edited last row stays current rather than jumping back to the top of the
    // long table.
    EXPECT_EQ(termek.grid()->currentIndex().row(), last);
    EXPECT_EQ(termek.model()->data(termek.model()->index(last, termek.column("T_MEGNEVEZES"))),
              "Utolsó");

    termek.press("insert");
    EXPECT_TRUE(termek.type(299, "T_KOD", "301"));
    termek.press("post");
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join("\n").toStdString();
    const QModelIndex current = termek.grid()->currentIndex();
    // The current row is checked by its code, not by its position, so the check holds wherever the
    // posted row lands.
    EXPECT_EQ(termek.model()->data(current.siblingAtColumn(termek.column("T_KOD"))), "301");
    EXPECT_EQ(termek.model()->rowCount(), 300);
}
