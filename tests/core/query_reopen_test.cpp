#include <gtest/gtest.h>

#include "data/query.h"
#include "data/tdata.h"
#include "support/data_fixture.h"

namespace {
// Buyer "1" comes with the fresh database.
void addSecondBuyer(DataFixture& f) {
    f.exec("INSERT INTO atvevo (v_akod, v_neve) VALUES ('2', 'Alföldi Termény Bt.')");
}
}  // namespace

// A parameter bound for the previous statement and not given again reads NULL; only the new
// statement's columns and rows are there, and its lines read back as addSql joins them.
TEST(QueryReopen, TakesTheNewStatementWithOnlyItsOwnParameters) {
    DataFixture f;
    addSecondBuyer(f);
    Query& q = f.data().query("ZQ11");
    q.reopen("SELECT v_akod, v_neve FROM atvevo WHERE v_akod = :p1 OR v_akod = :p2",
             {{"p1", Value::text("1")}, {"p2", Value::text("2")}});
    ASSERT_EQ(q.rowCount(), 2);
    q.next();

    const QStringList lines = {"SELECT v_akod AS kod FROM atvevo",
                               "WHERE v_akod IS NOT DISTINCT FROM :p1 OR v_akod = :p2"};
    q.reopen(lines, {{"P2", Value::text("2")}});  // names are case-insensitive, as bound
    EXPECT_EQ(q.sql(), lines.join('\n'));
    EXPECT_TRUE(q.active());
    EXPECT_FALSE(q.hasField("V_NEVE"));
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(q.text("KOD"), "2");
}

// Executing in place of an open statement: the rows touched come back and nothing stays open.
TEST(QueryReopen, ReexecuteReturnsTheRowsTouchedAndLeavesTheQueryClosed) {
    DataFixture f;
    addSecondBuyer(f);
    Query& q = f.data().query("ZQ11");
    struct Case {
        QStringList lines;
        Query::Params params;
        int touched;
    };
    const Case cases[] = {
        {{"UPDATE atvevo SET v_utca = :p2 WHERE v_akod <> :p3"},
         {{"p2", Value::text("Fő utca")}, {"p3", Value::text("9")}},
         2},
        {{"DELETE FROM atvevo", "WHERE v_akod = :p1"}, {}, 0},
        {{"DELETE FROM atvevo", "WHERE v_akod = :p2"}, {{"p2", Value::text("2")}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(' ').toStdString());
        q.reopen("SELECT * FROM atvevo WHERE v_akod = :p1", {{"p1", Value::text("1")}});
        ASSERT_TRUE(q.active());
        EXPECT_EQ(q.reexecute(c.lines, c.params), c.touched);
        EXPECT_FALSE(q.active());
        EXPECT_EQ(q.rowCount(), 0);
    }
    EXPECT_EQ(f.scalar("SELECT v_utca FROM atvevo"), "Fő utca");
}
