/*
 * Tests the shared register row functions directly on a seeded fixture database: the row count,
 * the code check and deletion for both producerRegister and productRegister, and deleteProducer
 * with each of its outcomes. After every deletion the test checks that no transaction is left open
 * and then rolls back, so any change still visible afterwards must have been committed by the
 * deletion itself.
 */
#include <gtest/gtest.h>

#include "registers/register_rows.h"
#include "support/data_fixture.h"

// Producers and products share their row statements: the count, the code check and the
// deletion, committed at once.
TEST(RegisterRows, CountCodeTakenAndDeletionOfBothRegisters) {
    DataFixture f(true);
    struct Case {
        const Register& reg;
        const char* table;
        const char* idColumn;
        const char* codeColumn;
    };
    for (const Case& c : {Case{producerRegister, "ostermelo", "id_ostermelo", "o_kod"},
                          Case{productRegister, "termek", "id_termek", "t_kod"}}) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const std::int64_t rows = f.scalar("SELECT count(*) FROM " + table).toLongLong();
        // At least two rows are needed, so one can be deleted without emptying the register.
        ASSERT_GT(rows, 1);
        EXPECT_EQ(registerRowCount(f.data(), c.reg), rows);

        const QString code = f.scalar(QStringLiteral("SELECT FIRST 1 %1 FROM %2 ORDER BY %3")
                                          .arg(c.codeColumn, table, c.idColumn));
        EXPECT_TRUE(registerCodeTaken(f.data(), c.reg, code));
        EXPECT_FALSE(registerCodeTaken(f.data(), c.reg, code + "-x"));
        // A 101-character code must simply report false instead of raising an engine error.
        EXPECT_FALSE(registerCodeTaken(f.data(), c.reg, QString(101, '7')));  // no engine error

        const QString id = f.scalar(
            QStringLiteral("SELECT FIRST 1 %1 FROM %2 ORDER BY %1").arg(c.idColumn, table));
        deleteRegisterRow(f.data(), c.reg, id.toLongLong());
        EXPECT_FALSE(f.data().inTransaction());
        // The rollback undoes nothing of the deletion: the count stays one lower and the deleted
        // code is free.
        f.data().rollback();
        EXPECT_EQ(registerRowCount(f.data(), c.reg), rows - 1);
        EXPECT_FALSE(registerCodeTaken(f.data(), c.reg, code));
    }
}

// A producer is deleted only when no ticket names it, and whatever the outcome the transaction
// ends with the deletion: nothing stays locked or waits for a later commit.
TEST(RegisterRows, AProducerNamedByATicketStays) {
    DataFixture f(true);
    f.exec("INSERT INTO ostermelo (o_kod, o_nev) VALUES ('P1', 'Nyomtatott')");
    f.exec("INSERT INTO ostermelo (o_kod, o_nev) VALUES ('P2', 'Rögzített')");
    f.exec("INSERT INTO ostermelo (o_kod, o_nev) VALUES ('P3', 'Jegy nélküli')");
    f.exec(
        "INSERT INTO fjfej (f_bszam, f_akod, f_ostermkod, f_prn, f_tipus) VALUES ('20269101', "
        "'1', 'P1', 'I', '1')");
    f.exec(
        "INSERT INTO fjfej (f_bszam, f_akod, f_ostermkod, f_prn, f_tipus) VALUES ('20269102', "
        "'1', 'P2', ' ', '1')");
    // Committed so the rollbacks in the loop cannot undo the seeded rows.
    f.data().commit();
    const auto idOf = [&f](const char* code) {
        return f
            .scalar(QStringLiteral("SELECT id_ostermelo FROM ostermelo WHERE o_kod = '%1'")
                        .arg(QLatin1String(code)))
            .toLongLong();
    };
    const struct {
        const char* code;
        std::int64_t id;
        ProducerDeletion outcome;
        const char* left;
    } cases[] = {
        {"P1", idOf("P1"), ProducerDeletion::OnPrintedTicket, "1"},
        {"P2", idOf("P2"), ProducerDeletion::OnTicket, "1"},
        {"P3", idOf("P1"), ProducerDeletion::Gone, "1"},  // the list's row has another code now
        {"P3", idOf("P3"), ProducerDeletion::Deleted, "0"},
        {"P3", idOf("P3"), ProducerDeletion::Gone, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(deleteProducer(f.data(), c.id, QString::fromLatin1(c.code)), c.outcome);
        EXPECT_FALSE(f.data().inTransaction());
        EXPECT_EQ(f.scalar(QStringLiteral("SELECT count(*) FROM ostermelo WHERE o_kod = '%1'")
                               .arg(QLatin1String(c.code))),
                  c.left);
        // Rolling back after each case shows that only committed deletions carry over to the next
        // one.
        f.data().rollback();
    }
}
