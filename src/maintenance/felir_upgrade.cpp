/*
 * Adds the O_FELIR column to the producer table OSTERMELO. runUpgrade probes for the column
 * through the ZQ32 pool query and stops with a notice when it is already there. Otherwise a single
 * runWrite ensures the D_BLAP domain, commits it and runs the ALTER TABLE on ZQ31. finished
 * reports success only when that write returned true.
 */
#include "maintenance/felir_upgrade.h"

#include "ui/write_transaction.h"

TForm37::TForm37(App& app, QWidget* parent)
    : UpgradeScreen(app, QStringLiteral("TForm37"),
                    QStringLiteral("FELIR azonosító felvétele az östermelöhöz"),
                    {QStringLiteral("Ezen mező létezik-e az östermelönél ?  "),
                     QStringLiteral("Ha létezik nem kerül végrehajtásra.")},
                    true, parent) {}

void TForm37::runUpgrade() {
    if (producerHasColumn(app(), QStringLiteral("ZQ32"), QStringLiteral("O_FELIR"))) {
        ui().notice(QStringLiteral("Már létezik az östermelöben!"));
        return;
    }
    const bool added = runWrite(
        app(), QStringLiteral("Hiba372: ALTER TABLE OSTERMELO ADD O_FELIR az östermelöben!"),
        QStringLiteral("Hiba371: ALTER TABLE OSTERMELO ADD O_FELIR az östermelöben! "), [&] {
            ensureDomain(app(), QStringLiteral("D_BLAP"));
            // The domain must be committed before the ALTER TABLE can reference it; without this
            // commit, the column would name a domain that is not yet visible.
            data().commit();
            Query& q = data().query(QStringLiteral("ZQ31"));
            q.reexecute(
                QStringLiteral("ALTER TABLE OSTERMELO ADD O_FELIR D_BLAP COLLATE PXW_HUNDC "));
        });
    if (added) finished();
}
