/*
 * Adds three columns to OSTERMELO: O_IGSZAM1, O_ERVKELT1 and O_CSGAZD1. Each column's domain,
 * ALTER statement and two numbered messages are held in a local table. runUpgrade probes every
 * column through ZQ32 and gives a notice when none is missing. Otherwise it adds only the missing
 * columns, in table order, each in its own write. Right after O_ERVKELT1 is added, a further write
 * sets it to a fixed start date where it is null. The first failed write ends the run, so finished
 * is reached only when every needed write succeeded.
 */
#include "maintenance/nebih_upgrade.h"

#include <QDate>

#include "ui/write_transaction.h"

TForm43::TForm43(App& app, QWidget* parent)
    : UpgradeScreen(app, QStringLiteral("TForm43"), QStringLiteral("Nébih azonosító felvétele"),
                    {QStringLiteral("Ezen mező létezik-e az östermelönél ?  "),
                     QStringLiteral("Ha létezik nem kerül végrehajtásra."),
                     QStringLiteral("Érvényesség kezdete: 2021.01.01 beírásra kerül")},
                    true, parent) {}

void TForm43::runUpgrade() {
    // Pairs a column with the domain ensureDomain must provide and with the UpgradeStep that adds
    // it.
    struct Column {
        QString name;
        QString domain;
        UpgradeStep step;
    };
    const Column columns[] = {
        {QStringLiteral("O_IGSZAM1"),
         QStringLiteral("SZOVEG20"),
         {QStringLiteral("ALTER TABLE OSTERMELO ADD O_IGSZAM1 SZOVEG20  "),
          QStringLiteral("Hiba432: ALTER TABLE OSTERMELO ADD O_IGSZAM1 az östermelöben!"),
          QStringLiteral("Hiba431: ALTER TABLE OSTERMELO ADD O_IGSZAM1 az östermelöben! ")}},
        {QStringLiteral("O_ERVKELT1"),
         QStringLiteral("D_ERVKELT"),
         {QStringLiteral("ALTER TABLE OSTERMELO ADD O_ERVKELT1 D_ERVKELT  "),
          QStringLiteral("Hiba434: ALTER TABLE OSTERMELO ADD O_ERVKELT1 az östermelöben!"),
          QStringLiteral("Hiba433: ALTER TABLE OSTERMELO ADD O_ERVKELT1 az östermelöben! ")}},
        {QStringLiteral("O_CSGAZD1"),
         QStringLiteral("SZOVEG20"),
         {QStringLiteral("ALTER  TABLE OSTERMELO ADD O_CSGAZD1 SZOVEG20   "),
          QStringLiteral("Hiba436: ALTER TABLE OSTERMELO ADD O_CSGAZD1 az östermelöben!"),
          QStringLiteral("Hiba435: ALTER TABLE OSTERMELO ADD O_CSGAZD1 az östermelöben! ")}},
    };
    // Each column is probed on its own, so a half-upgraded database is completed.
    bool missing[3];
    bool anyMissing = false;
    // Example: if only O_CSGAZD1 exists, missing becomes {true, true, false} and anyMissing
    // becomes true; the first two columns are added and the third is skipped.
    for (int i = 0; i < 3; ++i) {
        missing[i] = !producerHasColumn(app(), QStringLiteral("ZQ32"), columns[i].name);
        anyMissing = anyMissing || missing[i];
    }
    if (!anyMissing) {
        // This notice is reached only when all three columns exist, even though it names only
        // O_IGSZAM1.
        ui().notice(QStringLiteral("Már létezik az östermelöben O_IGSZAM1!"));
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (!missing[i]) continue;
        const Column& c = columns[i];
        // Each column is its own write, so columns added earlier stay when a later one fails; a
        // rerun probes again and adds only what is still missing.
        const bool added = runWrite(app(), c.step.startMessage, c.step.writeMessage, [&] {
            ensureDomain(app(), c.domain);
            data().commit();  // a domain must be committed before a column may use it
            data().query(QStringLiteral("ZQ31")).reexecute(c.step.statement);
        });
        if (!added) return;
        // The fill runs only in the run that added O_ERVKELT1; when the column already existed,
        // its null values are left as they are.
        if (c.name == QLatin1String("O_ERVKELT1")) {
            const bool filled = runWrite(
                app(),
                QStringLiteral("Hiba437: 2021.01.01 érték beírásakor ERVKELT1 az östermelöben!"),
                [&] {
                    Query& q = data().query(QStringLiteral("ZQ31"));
                    // The null test leaves any value that is already present untouched.
                    q.reexecute(
                        QStringLiteral(
                            "UPDATE ostermelo\nSET O_ERVKELT1 = :p1\nWHERE O_ERVKELT1 is null"),
                        {{QStringLiteral("p1"), Value::date(QDate(2021, 1, 1))}});
                });
            if (!filled) return;
        }
    }
    finished();
}
