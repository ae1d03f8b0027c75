/*
 * Tests the data layer from text forms up to transactions. Pure functions come first:
 * named-parameter parsing, the text of each Value kind, grouped integers, and the packed row
 * encoding. Then come fixture-backed tests of Query binding, case-insensitive field reads, locate
 * and navigation, rollback and commit, on-demand fetching, cursor emptiness and row packing on
 * Firebird-style SQL, and bindings refused per call. The last tests cover the street-line helpers,
 * a NOWAIT conflict between two attachments of the same file, and a commit on shutdown.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <limits>

#include "data/database.h"
#include "data/errors.h"
#include "data/tdata.h"
#include "support/app_fixture.h"
#include "support/data_fixture.h"

TEST(NamedParameters, MapsNamesToPositionsOutsideQuotedTexts) {
    // Text inside single or double quotes is left alone. Names are lower-cased, so P2 becomes p2,
    // and a repeated name takes one entry for each place it occupies.
    const ParsedSql parsed = parseNamedParameters(
        QStringLiteral("SELECT ':p9', \"a:b\" FROM t WHERE a = :p1 AND b=:P2 AND c = :p1"));
    EXPECT_EQ(parsed.sql,
              QStringLiteral("SELECT ':p9', \"a:b\" FROM t WHERE a = ? AND b=? AND c = ?"));
    EXPECT_EQ(parsed.params, (QStringList{"p1", "p2", "p1"}));
}

TEST(ValueText, FormsOfEachKind) {
    EXPECT_EQ(Value().asText(), "");
    EXPECT_EQ(Value().asDouble(), 0);
    EXPECT_EQ(Value::date(QDate(2024, 3, 4)).asText(), "2024.03.04");
    EXPECT_EQ(Value::real(12.5).asText(), "12,5");
    EXPECT_EQ(Value::real(100).asText(), "100");
    // A decimal is an unscaled integer with a scale: 125000 at scale 4 is 12.5000, written as
    // "12,5" with trailing zeros dropped and a comma as separator.
    EXPECT_EQ(Value::decimal(125000, 4).asText(), "12,5");
    EXPECT_EQ(Value::decimal(1000000, 4).asText(), "100");
    EXPECT_EQ(Value::decimal(-5, 4).asText(), "-0,0005");
    EXPECT_EQ(Value::integer(-42).asText(), "-42");
    EXPECT_THROW(parseNumber("12a"), ConversionError);
    // Day 30 of February is refused, while an unpadded month and day such as "2024.2.5" are
    // accepted.
    EXPECT_THROW(parseDate("2024.02.30"), ConversionError);
    EXPECT_EQ(parseDate("2024.2.5"), QDate(2024, 2, 5));
    EXPECT_DOUBLE_EQ(parseNumber("-1,25"), -1.25);
}

TEST(ValueText, GroupedIntegersUseABlankWhateverTheLocale) {
    const QLocale previous;
    // The US locale would group with commas; the expected blanks show that the grouping ignores
    // the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // groups with ","
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1 000"},
        {-1234, "-1 234"},
        {297378, "297 378"},
        {-100000, "-100 000"},
        {1234567, "1 234 567"},
        {std::numeric_limits<std::int64_t>::min(), "-9 223 372 036 854 775 808"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(groupedIntegerText(value), text) << value;
    QLocale::setDefault(previous);
}

// A text's length takes a second byte from 128 bytes on; every column is read past the ones
// before it, so the columns are read back last first.
TEST(PackedRows, EachKindReadsBackFromItsPlaceInTheRow) {
    const std::vector<Value> values = {
        Value(),
        Value::text(""),
        Value::text(QStringLiteral("Őszibarack ű")),
        Value::text(QString(127, u'a')),
        Value::text(QString(128, u'ő')),
        Value::text(QString(20000, u'x')),
        Value::integer(std::numeric_limits<std::int64_t>::min()),
        Value::integer(127),
        Value::decimal(-5, 4),
        Value::decimal(1234500, 2),
        Value::real(12.5),
        Value::date(QDate(2024, 2, 29)),
        Value::timestamp(QDateTime(QDate(2026, 1, 2), QTime(13, 45, 6))),
    };
    QByteArray row;
    for (const Value& v : values) Cursor::pack(row, v);
    for (int c = static_cast<int>(values.size()) - 1; c >= 0; --c) {
        const Value& packed = values[static_cast<size_t>(c)];
        const Value back = Cursor::unpack(row, c);
        EXPECT_EQ(back.kind(), packed.kind()) << c;
        EXPECT_EQ(back.asText(), packed.asText()) << c;
        // The scale is compared as well, so a decimal at scale 2 comes back at scale 2, not with
        // the scale derived from its text.
        EXPECT_EQ(back.scale(), packed.scale()) << c;
    }
}

class DataModule : public ::testing::Test {
protected:
    DataFixture f;
    Query& q(const char* name) { return f.data().query(name); }
};

TEST_F(DataModule, BindsEachKindAndReadsFieldsCaseInsensitively) {
    f.exec(
        "INSERT INTO termek (t_kod, t_megnevezes, t_ear, t_kompmerteke) VALUES ('7', 'Őszibarack "
        "ű', 12.5, 12)");
    Query& w = q("ZQ41");
    w.setSql(
        "INSERT INTO fjfej (f_bszam, f_kelt, f_levonas, f_szja, f_akod, f_tipus) VALUES (:p1, :p2, "
        ":p3, :p4, :p5, '1')");
    w.bindText("p1", "20240001");
    w.bindDate("p2", "2024.02.25");
    // The number is bound from its comma form and reads back as "1234,5".
    w.bindNumber("p3", "1234,5");
    w.bindInt("p4", 15);
    w.bindText("p5", "1");
    EXPECT_EQ(w.execSql(), 1);
    f.data().commit();

    Query& r = q("ZQ11");
    r.setSql("SELECT * FROM fjfej WHERE f_bszam = :p1 AND f_kelt = :p2");
    r.bindText("p1", "20240001");
    r.bindDate("p2", QDate(2024, 2, 25));
    r.open();
    ASSERT_FALSE(r.eof());
    EXPECT_EQ(r.text("F_KELT"), "2024.02.25");
    EXPECT_EQ(r.text("f_levonas"), "1234,5");
    EXPECT_EQ(r.integer("F_Szja"), 15);
    // A NULL column reads as an empty text or zero, while an unknown column name throws AppError.
    EXPECT_EQ(r.text("f_megj"), "");  // NULL
    EXPECT_EQ(r.number("f_muvktg"), 0);
    EXPECT_THROW(r.text("nincs_ilyen"), AppError);

    r.setSql("SELECT t_megnevezes, t_ear FROM termek WHERE t_kod = :p1");
    r.bindText("p1", "7");
    r.open();
    EXPECT_EQ(r.text("T_MEGNEVEZES"), QStringLiteral("Őszibarack ű"));
    EXPECT_EQ(r.text("t_ear"), "12,5");
}

TEST_F(DataModule, LocateByPrefixAndCase) {
    int code = 0;
    for (const char* name : {"Kovács Béla", "kozma Ádám", "Nagy Péter", "KOLLÁR Éva"}) {
        Query& w = q("ZQ41");
        w.setSql("INSERT INTO ostermelo (o_kod, o_nev) VALUES (:p1, :p2)");
        w.bindText("p1", QString::number(++code));
        w.bindText("p2", QString::fromUtf8(name));
        w.execSql();
    }
    Query& r = q("ZQ30");
    r.setSql("SELECT * FROM ostermelo ORDER BY o_nev");
    r.open();
    // With both flags set, "nagy" finds "Nagy Péter". With the last flag cleared, the whole value
    // must match, so the same text fails and the current row stays put. With both cleared, only
    // the exact "Nagy Péter" matches.
    EXPECT_TRUE(r.locate("O_NEV", "nagy", true, true));
    EXPECT_EQ(r.text("O_NEV"), QStringLiteral("Nagy Péter"));
    EXPECT_FALSE(r.locate("O_NEV", "nagy", true, false));
    EXPECT_EQ(r.text("O_NEV"), QStringLiteral("Nagy Péter"));  // stays put
    EXPECT_FALSE(r.locate("O_NEV", "Nagy", false, false));
    EXPECT_TRUE(r.locate("O_NEV", "Nagy Péter", false, false));
    r.first();
    int seen = 0;
    while (!r.eof()) {
        ++seen;
        r.next();
    }
    EXPECT_EQ(seen, 4);
}

// On an empty result every move leaves both eof and bof true and recNo at -1, and fields read as
// empty or zero instead of throwing.
TEST_F(DataModule, AnEmptyResultStaysAtBothEndsWhateverTheMove) {
    Query& r = q("ZQ30");
    r.setSql("SELECT * FROM ostermelo");
    r.open();
    for (void (Query::*move)() : {&Query::first, &Query::prior, &Query::next, &Query::last}) {
        (r.*move)();
        EXPECT_TRUE(r.eof());
        EXPECT_TRUE(r.bof());
        EXPECT_EQ(r.recNo(), -1);
        EXPECT_EQ(r.text("O_NEV"), "");
        EXPECT_EQ(r.number("O_SZJA"), 0);
    }
}

TEST_F(DataModule, RollbackUndoesEarlierUncommittedDeleteAndCommitClosesResults) {
    f.exec("INSERT INTO fjsor (s_bszam, s_brutto) VALUES ('20240001', 5)");
    Query& d = q("ZQ21");
    d.setSql("DELETE FROM fjsor WHERE s_bszam = :p1");
    d.bindText("p1", "20240001");
    EXPECT_EQ(d.execSql(), 1);
    Query& list = q("ZQ20");
    list.setSql("SELECT * FROM fjsor");
    list.open();
    EXPECT_TRUE(list.active());
    // The rollback undoes the delete made earlier in the transaction and also closes the open
    // result.
    f.data().rollback();
    EXPECT_FALSE(list.active());
    EXPECT_EQ(f.scalar("SELECT count(*) FROM fjsor"), "1");

    list.open();
    // A commit closes open results too, which leaves the row count at 0.
    f.data().commit();
    EXPECT_FALSE(list.active());
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(DataModule, FetchesOnDemandAndLastReachesTheEnd) {
    Query& w = q("ZQ21");
    w.setSql("INSERT INTO fjsor (s_bszam, s_brutto) VALUES (:p1, :p2)");
    for (int i = 0; i < 500; ++i) {
        w.bindText("p1", QString::number(i).rightJustified(8, '0'));
        w.bindInt("p2", i);
        w.execSql();
    }
    f.data().commit();
    Query& r = q("ZQ20");
    r.setSql("SELECT * FROM fjsor ORDER BY id_fjsor");
    r.open();
    // open fetches only part of the 500 rows, and last fetches the rest.
    EXPECT_LT(r.rowCount(), 500);
    EXPECT_TRUE(r.canFetchMore());
    r.last();
    EXPECT_EQ(r.rowCount(), 500);
    EXPECT_EQ(r.text("s_brutto"), "499");
    EXPECT_TRUE(r.locate("S_BSZAM", "00000250", false, false));
    // "00000250" was inserted as the 251st row, so recNo 250 shows that record numbers count from
    // zero.
    EXPECT_EQ(r.recNo(), 250);
}

TEST_F(DataModule, CursorEmptinessAgreesWithTheTextOfEveryKind) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"NULL", true},
        {"CAST(NULL AS INTEGER)", true},
        {"''", true},
        {"CAST('' AS VARCHAR(5))", true},
        {"CAST('' AS BLOB SUB_TYPE TEXT)", true},
        {"' '", false},
        {"CAST('' AS CHAR(3))", false},  // padded with blanks
        {"CAST('x' AS VARCHAR(5))", false},
        {"0", false},
        {"CAST(0 AS NUMERIC(18,4))", false},
        {"DATE '2026-01-01'", false},
    };
    QStringList select;
    for (const auto& [expression, empty] : cases) select << QString::fromLatin1(expression);
    const auto cursor = f.data().database().open(
        QStringLiteral("SELECT ") + select.join(u',') + QStringLiteral(" FROM rdb$database"), {});
    ASSERT_TRUE(cursor->next());
    for (int c = 0; c < int(cases.size()); ++c) {
        EXPECT_EQ(cursor->currentIsEmpty(c), cases[size_t(c)].second) << cases[size_t(c)].first;
        EXPECT_EQ(cursor->current(c).asText().isEmpty(), cases[size_t(c)].second)
            << cases[size_t(c)].first;
    }
}

// A fetched row holds each column as Cursor::pack packs the value it reads as, whatever the
// column's stored kind.
TEST_F(DataModule, AFetchedRowHoldsEachColumnAsItsValuePacks) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"NULL", ""},
        {"CAST('xyz' AS VARCHAR(5))", "xyz"},
        {"CAST('ab' AS CHAR(4))", "ab  "},
        {"CAST(-7 AS SMALLINT)", "-7"},
        {"CAST(2147483647 AS INTEGER)", "2147483647"},
        {"CAST(-9000000000 AS BIGINT)", "-9000000000"},
        {"CAST(-3.5 AS NUMERIC(4,1))", "-3,5"},
        {"CAST(12.5 AS NUMERIC(9,2))", "12,5"},
        {"CAST(-0.0005 AS NUMERIC(18,4))", "-0,0005"},
        {"CAST(1.25 AS DOUBLE PRECISION)", "1,25"},
        {"CAST(0.5 AS FLOAT)", "0,5"},
        {"DATE '2024-02-29'", "2024.02.29"},
        {"TIMESTAMP '2026-01-02 13:45:06'", "2026.01.02 13:45:06"},
        {"TIME '08:09:10'", "08:09:10"},
        {"TRUE", "1"},
    };
    QStringList select;
    for (const auto& [expression, text] : cases) select << QString::fromLatin1(expression);
    const auto cursor = f.data().database().open(
        QStringLiteral("SELECT ") + select.join(u',') + QStringLiteral(" FROM rdb$database"), {});
    QByteArray row;
    ASSERT_TRUE(cursor->fetch(row));
    QByteArray repacked;
    for (int c = 0; c < int(cases.size()); ++c) {
        const Value v = Cursor::unpack(row, c);
        EXPECT_EQ(v.asText(), QString::fromUtf8(cases[size_t(c)].second)) << cases[size_t(c)].first;
        Cursor::pack(repacked, v);
    }
    // Repacking the unpacked values gives the same bytes, so a fetched row uses exactly the
    // encoding of Cursor::pack.
    EXPECT_EQ(repacked.toHex(), row.toHex());
}

// Values refused while binding (a text Windows-1250 cannot hold, a wrong number of values) fail
// the one call, again and again, and the attachment goes on serving the next statements.
TEST_F(DataModule, ARefusedBindingFailsOnlyItsOwnCall) {
    Database& db = f.data().database();
    const QString insert = QStringLiteral("INSERT INTO ostermelo (o_kod, o_nev) VALUES (?, ?)");
    const QString select = QStringLiteral("SELECT o_nev FROM ostermelo WHERE o_kod = ?");
    const Value unstorable = Value::text(QStringLiteral("漢"));
    // Three rounds show that a refused binding leaves the attachment able to fail the same way
    // again and then serve the valid insert.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_THROW(db.execute(insert, {Value::text("1"), unstorable}), ConversionError);
        EXPECT_THROW(db.open(select, {unstorable}), ConversionError);
        try {
            db.execute(insert, {Value::text("1")});
            ADD_FAILURE() << "one value for two places";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(),
                      QStringLiteral("A paraméterek száma (1) nem egyezik az utasításéval (2)."));
        }
    }
    EXPECT_EQ(db.execute(insert, {Value::text("1"), Value::text(QStringLiteral("Nagy Péter"))}), 1);
    const auto cursor = db.open(select, {Value::text("1")});
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->current(0).asText(), QStringLiteral("Nagy Péter"));
}

TEST_F(DataModule, StreetLinesJoinTrimmedPartsWithSingleBlanks) {
    f.chooseBuyer("1");
    f.exec(
        "UPDATE atvevo SET v_kerulet = '', v_utca = ' Fő ', v_jelleg = 'utca', v_hazszam = '12', "
        "v_epulet = NULL, v_lepcso = '', v_szint = '  ', v_ajto = ''");
    // chooseBuyer ran before this update, so the matching run value shows that atv_utca also
    // stores its result in the run.
    EXPECT_EQ(f.data().atv_utca(), QStringLiteral(" Fő utca 12    "));
    EXPECT_EQ(f.run().buyerStreetLine, QStringLiteral(" Fő utca 12    "));

    // The selected ticket's producer does not exist: seven blanks.
    f.exec("INSERT INTO fjfej (f_bszam, f_ostermkod, f_akod) VALUES ('20240001', '999', '1')");
    Query& list = q("ZQ10");
    list.setSql("SELECT * FROM fjfej");
    list.open();
    EXPECT_EQ(f.data().ost_utca(), QStringLiteral("       "));
}

TEST_F(DataModule, NowaitConflictWithSecondAttachmentFailsAtOnce) {
    f.exec("INSERT INTO sorszam (a_fjbszam, a_akod) VALUES ('20240000', '1')");
    Query& w = q("ZQ50");
    w.setSql("UPDATE sorszam SET a_fjbszam = '20240001' WHERE a_akod = '1'");
    w.execSql();  // uncommitted

    RunValues otherRun;
    TData other(otherRun);
    other.connect(f.folder() + "/termaro.fdb");
    Query& o = other.query("ZQ50");
    o.setSql("UPDATE sorszam SET a_fjbszam = '20240009' WHERE a_akod = '1'");
    EXPECT_THROW(o.execSql(), DbError);
    other.rollback();
    // After the second attachment rolls back, the first commit stores its value.
    f.data().commit();
    EXPECT_EQ(f.scalar("SELECT a_fjbszam FROM sorszam"), "20240001");
}

TEST(AppStart, ClosingCommitsPendingWork) {
    AppFixture f;
    Query& w = f.data().query("ZQ50");
    w.setSql("INSERT INTO sorszam (a_fjbszam, a_akod) VALUES ('20240000', '1')");
    w.execSql();
    // shutdown commits the pending insert and disconnects, and a fresh attachment then reads the
    // inserted row.
    f.app().shutdown();
    EXPECT_FALSE(f.data().connected());
    RunValues run;
    TData again(run);
    again.connect(f.folder() + "/termaro.fdb");
    Query& r = again.query("ZQ50");
    r.setSql("SELECT a_fjbszam FROM sorszam");
    r.open();
    EXPECT_EQ(r.text("a_fjbszam"), "20240000");
}
