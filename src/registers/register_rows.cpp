#include "registers/register_rows.h"

#include "data/tdata.h"

std::int64_t registerRowCount(TData& data, const Register& reg) {
    Query& q = data.query(reg.query);
    q.reopen(QStringLiteral("SELECT count(*) AS db FROM %1").arg(QLatin1String(reg.table)));
    return q.integer(QStringLiteral("db"));
}

void deleteRegisterRow(TData& data, const Register& reg, std::int64_t id) {
    data.query(reg.query).reexecute(QStringLiteral("DELETE FROM %1 WHERE %2 = :p1")
                                        .arg(QLatin1String(reg.table), QLatin1String(reg.idColumn)),
                                    {{QStringLiteral("p1"), Value::integer(id)}});
}

bool registerCodeTaken(TData& data, const Register& reg, const QString& code) {
    constexpr int longestCompared = 100;
    if (code.size() > longestCompared) return false;
    Query& q = data.query(reg.query);
    q.reopen(QStringLiteral("SELECT count(*) AS db FROM %1 WHERE %2 = CAST(:p1 AS VARCHAR(%3))")
                 .arg(QLatin1String(reg.table), QLatin1String(reg.codeColumn))
                 .arg(longestCompared),
             {{QStringLiteral("p1"), Value::text(code)}});
    return q.integer(QStringLiteral("db")) > 0;
}

bool lockProducer(TData& data, const QString& code) {
    return !data.database()
                .firstValue(QStringLiteral("SELECT o_kod FROM ostermelo WHERE o_kod = ? WITH LOCK"),
                            {Value::text(code)})
                .isNull();
}
