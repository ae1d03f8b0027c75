#include "registers/register_codes.h"

#include "data/query.h"

QString proposedCode(Query& q, const QString& table, const QString& column) {
    // Codes hold at most a few digits; 18 keeps the cast inside BIGINT.
    q.reopen({QStringLiteral("SELECT MAX(CAST(TRIM(%1) AS BIGINT)) AS largest FROM %2")
                  .arg(column, table),
              QStringLiteral("WHERE TRIM(%1) SIMILAR TO '[0-9]{1,18}'").arg(column)});
    return QString::number(q.integer(QStringLiteral("largest")) + 1);
}
