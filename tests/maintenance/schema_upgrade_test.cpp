// The schema upgrades on an older database: once, again, and from a half-upgraded state; the
// shared tax identification pass.
#include <gtest/gtest.h>

#include <QPushButton>

#include "data/database.h"
#include "data/tdata.h"
#include "maintenance/chamber_width_upgrade.h"
#include "maintenance/felir_upgrade.h"
#include "maintenance/nebih_upgrade.h"
#include "maintenance/pension_flag_upgrade.h"
#include "maintenance/shared_tax_id_pass.h"
#include "support/app_fixture.h"

namespace {

// An older database in its own folder, with the program started on it and five producers, three
// of them sharing a tax identifier.
class OldDatabase : public AppFixture {
public:
    // Producers 1, 2 and 5 share one tax identifier, so in code order producer 1 is the first of
    // the group. Producers 3 and 4 have empty identifiers, which lets the tests check that blanks
    // do not form a group of their own.
    OldDatabase() : AppFixture(TestDatabase::Older) {
        exec("INSERT INTO ostermelo (o_kod, o_nev, o_adoazon) VALUES ('1', 'A', '8123456789')");
        exec("INSERT INTO ostermelo (o_kod, o_nev, o_adoazon) VALUES ('2', 'B', '8123456789')");
        exec("INSERT INTO ostermelo (o_kod, o_nev, o_adoazon) VALUES ('3', 'C', '')");
        exec("INSERT INTO ostermelo (o_kod, o_nev, o_adoazon) VALUES ('4', 'D', '')");
        exec("INSERT INTO ostermelo (o_kod, o_nev, o_adoazon) VALUES ('5', 'E', '8123456789')");
    }
    // Looks the column up in the Firebird system catalog and compares the count's text with "1".
    // The catalog stores unquoted names in upper case, so callers pass names such as "O_CSGAZD1".
    bool hasColumn(const QString& column) {
        return scalar(
                   "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                   "'OSTERMELO' AND RDB$FIELD_NAME = '" +
                   column + "'") == "1";
    }
    // Builds the screen on the fixture's app, shows it and clicks the first push button whose
    // caption is not "Mégsem"; the break means only one button is ever pressed. The screen is
    // destroyed on return, so callers read the outcome from ui.messages afterwards.
    template <class ScreenClass>
    void press() {
        ScreenClass screen(app());
        screen.show();
        for (QPushButton* b : screen.template findChildren<QPushButton*>()) {
            if (b->text() != "Mégsem") {
                b->click();
                break;
            }
        }
    }
};

}  // namespace

TEST(SchemaUpgrade, NebihAddsAllThreeOnceAndCompletesAHalfUpgrade) {
    OldDatabase db;
    db.press<TForm43>();
    EXPECT_EQ(db.ui.messages, QStringList{"Módositás végrehajtva."});
    for (const char* c : {"O_IGSZAM1", "O_ERVKELT1", "O_CSGAZD1"})
        EXPECT_TRUE(db.hasColumn(c)) << c;
    // The first run also fills the new start-of-validity column with 2021-01-01 for every one of
    // the five producers.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ostermelo WHERE o_ervkelt1 = DATE '2021-01-01'"),
              "5");

    db.ui.messages.clear();
    db.press<TForm43>();
    // A second run stops at the first column that already exists and reports that instead of the
    // success message.
    EXPECT_EQ(db.ui.messages, QStringList{"Már létezik az östermelöben O_IGSZAM1!"});

    // Half-upgraded: only the last column is missing; start of validity is left alone.
    db.exec("UPDATE ostermelo SET o_ervkelt1 = DATE '2023-05-01'");
    // The date is changed first and the last column is then dropped, so the third run must add
    // only O_CSGAZD1 and must not reset dates already set.
    db.exec("ALTER TABLE ostermelo DROP O_CSGAZD1");
    db.ui.messages.clear();
    db.press<TForm43>();
    EXPECT_EQ(db.ui.messages, QStringList{"Módositás végrehajtva."});
    EXPECT_TRUE(db.hasColumn("O_CSGAZD1"));
    // All five rows keep 2023-05-01, so completing a half upgrade does not rewrite
    // start-of-validity values that are already there.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ostermelo WHERE o_ervkelt1 = DATE '2023-05-01'"),
              "5");
}

TEST(SchemaUpgrade, AMissingDomainIsCreatedAndRepeatsAreHarmless) {
    OldDatabase db;
    // The O_FELIR upgrade runs with D_BLAP missing from the database, and it must still succeed
    // and add the column.
    db.exec("DROP DOMAIN D_BLAP");
    db.press<TForm37>();
    EXPECT_EQ(db.ui.messages, QStringList{"Módositás végrehajtva."});
    EXPECT_TRUE(db.hasColumn("O_FELIR"));
    db.ui.messages.clear();
    db.press<TForm37>();
    EXPECT_EQ(db.ui.messages, QStringList{"Már létezik az östermelöben!"});

    db.ui.messages.clear();
    // D_KAMARA is narrowed to 15 characters so that TForm42 has something to widen; the catalog
    // then reports 20.
    db.exec("ALTER DOMAIN D_KAMARA TYPE VARCHAR(15) CHARACTER SET WIN1250");
    db.press<TForm42>();
    EXPECT_EQ(db.ui.messages, QStringList{"Módositás végrehajtva."});
    EXPECT_EQ(db.scalar("SELECT RDB$CHARACTER_LENGTH FROM RDB$FIELDS WHERE RDB$FIELD_NAME = "
                        "'D_KAMARA'"),
              "20");
    db.ui.messages.clear();
    db.press<TForm42>();  // already wide enough: runs again without harm
    // Unlike the other upgrades, the width change reports success again rather than a refusal when
    // nothing is left to do.
    EXPECT_EQ(db.ui.messages, QStringList{"Módositás végrehajtva."});

    db.ui.messages.clear();
    db.press<TForm28>();
    // TForm28 follows the same once-only pattern: success on the first run, the refusal message on
    // the second.
    EXPECT_EQ(db.ui.messages, QStringList{"Módositás végrehajtva."});
    db.ui.messages.clear();
    db.press<TForm28>();
    EXPECT_EQ(db.ui.messages, QStringList{"Már létezik!"});
}

TEST(SchemaUpgrade, SharedTaxIdsMarkAllButTheFirstAndBlanksAreNoGroup) {
    OldDatabase db;
    db.press<TForm36>();
    EXPECT_EQ(db.ui.messages, QStringList{"Vége."});
    // Two producers are marked: producers 2 and 5, the later members of the shared group. Producer
    // 1 stays unmarked as the first of the group, and the blank-identifier producers 3 and 4 stay
    // unmarked as well.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ostermelo WHERE o_szja = 1"), "2");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ostermelo WHERE o_szja = 1 AND o_kod IN ('2', '5')"),
              "2");
}

// The audit staging of an older database was one table for every desk: at start it becomes each
// attachment's own, every column kept, so one desk's collection never empties or fills another's.
TEST(SchemaUpgrade, AuditStagingBecomesEachAttachmentsOwn) {
    OldDatabase old;
    // Returns "relation type:column count" for the table named in %1. In Firebird, relation type 4
    // is a global temporary table whose rows belong to one attachment and survive commits.
    const QString shape = QStringLiteral(
        "SELECT r.RDB$RELATION_TYPE || ':' || (SELECT count(*) FROM RDB$RELATION_FIELDS f WHERE "
        "f.RDB$RELATION_NAME = r.RDB$RELATION_NAME) FROM RDB$RELATIONS r WHERE "
        "r.RDB$RELATION_NAME = '%1'");
    EXPECT_EQ(old.scalar(shape.arg("NAVFEJ")), "4:48");
    EXPECT_EQ(old.scalar(shape.arg("NAVSOR")), "4:10");
    // Field type 16 with scale -4 is a 64-bit exact numeric with four decimal places, which is why
    // 12.5 reads back as 12.5000.
    EXPECT_EQ(old.scalar("SELECT f.RDB$FIELD_TYPE || ':' || f.RDB$FIELD_SCALE FROM "
                         "RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                         "r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = 'NAVFEJ' AND "
                         "r.RDB$FIELD_NAME = 'LEV_BRUTTOAR'"),
              "16:-4");

    old.exec("INSERT INTO navfej (fe_szlasorszam, lev_bruttoar) VALUES ('20260001', 12.5)");
    EXPECT_EQ(old.scalar("SELECT fe_szlasorszam || ':' || lev_bruttoar FROM navfej"),
              "20260001:12.5000");
    // This is a second attachment to the same file, opened with the program's own credentials. It
    // sees zero rows in navfej although the first attachment has just inserted one, because the
    // staging rows are private to each attachment.
    Database other;
    other.attach(old.app().data().databasePath(), TData::userName, TData::password, TData::charset);
    auto rows = other.open("SELECT count(*) FROM navfej", {});
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->current(0).asInteger(), 0);
    // The result set is released before the transaction is rolled back and the attachment
    // detached.
    rows.reset();
    other.rollback();
    other.detach();
}
