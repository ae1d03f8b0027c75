#include <gtest/gtest.h>

#include "registers/register_rows.h"
#include "support/data_fixture.h"

// Producers and products share their row statements: the count, the code check and the
// deletion, which waits for the run's next commit.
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
        ASSERT_GT(rows, 1);
        EXPECT_EQ(registerRowCount(f.data(), c.reg), rows);

        const QString code = f.scalar(QStringLiteral("SELECT FIRST 1 %1 FROM %2 ORDER BY %3")
                                          .arg(c.codeColumn, table, c.idColumn));
        EXPECT_TRUE(registerCodeTaken(f.data(), c.reg, code));
        EXPECT_FALSE(registerCodeTaken(f.data(), c.reg, code + "-x"));
        EXPECT_FALSE(registerCodeTaken(f.data(), c.reg, QString(101, '7')));  // no engine error

        const QString id = f.scalar(
            QStringLiteral("SELECT FIRST 1 %1 FROM %2 ORDER BY %1").arg(c.idColumn, table));
        deleteRegisterRow(f.data(), c.reg, id.toLongLong());
        EXPECT_EQ(registerRowCount(f.data(), c.reg), rows - 1);
        EXPECT_FALSE(registerCodeTaken(f.data(), c.reg, code));
        f.data().rollback();  // not committed by the deletion itself
        EXPECT_EQ(registerRowCount(f.data(), c.reg), rows);
    }
}
