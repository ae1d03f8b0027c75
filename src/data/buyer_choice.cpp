/*
 * Points the run at one buyer: finds the row whose V_AKOD matches the code in the buyer table held
 * by ZQ60, then copies its fields into the run.
 */
#include "data/buyer_choice.h"

#include "data/run_values.h"
#include "data/tdata.h"

bool chooseBuyer(TData& data, RunValues& run, const QString& code) {
    static const QString buyers = QStringLiteral("SELECT * FROM atvevo");
    Query& q = data.query("ZQ60");
    // ZQ60 is reopened only when it is closed or holds other SQL, so an already open buyer list is
    // kept as it is.
    if (!q.active() || q.sql() != buyers) q.reopen(buyers);
    if (code.isEmpty() || !q.locate(QStringLiteral("V_AKOD"), code, false, false)) return false;
    run.typeTicket = QStringLiteral("1");
    run.typeVoiding = QStringLiteral("4");
    run.buyerCode = q.text("V_AKOD");
    run.defaultStatement = q.text("V_NYILATK");
    run.printVariant = printVariantOf(q.text("V_VERZIO"));
    return true;
}

QString printVariantOf(const QString& version) {
    return version.trimmed().isEmpty() ? QString() : version.left(1);
}
