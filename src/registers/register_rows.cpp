#include "registers/register_rows.h"

#include "data/tdata.h"

namespace {
Query& registerQuery(TData& data, const Register& reg) {
    Query& q = data.query(reg.query);
    q.close();
    q.clearSql();
    return q;
}
}  // namespace

std::int64_t registerRowCount(TData& data, const Register& reg) {
    Query& q = registerQuery(data, reg);
    q.setSql(QStringLiteral("SELECT count(*) AS db FROM %1").arg(QLatin1String(reg.table)));
    q.open();
    return q.integer(QStringLiteral("db"));
}

void deleteRegisterRow(TData& data, const Register& reg, std::int64_t id) {
    Query& q = registerQuery(data, reg);
    q.setSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :p1")
                 .arg(QLatin1String(reg.table), QLatin1String(reg.idColumn)));
    q.bindInt(QStringLiteral("p1"), id);
    q.execSql();
}

bool registerCodeTaken(TData& data, const Register& reg, const QString& code) {
    constexpr int longestCompared = 100;
    if (code.size() > longestCompared) return false;
    Query& q = registerQuery(data, reg);
    q.setSql(QStringLiteral("SELECT count(*) AS db FROM %1 WHERE %2 = CAST(:p1 AS VARCHAR(%3))")
                 .arg(QLatin1String(reg.table), QLatin1String(reg.codeColumn))
                 .arg(longestCompared));
    q.bindText(QStringLiteral("p1"), code);
    q.open();
    return q.integer(QStringLiteral("db")) > 0;
}
