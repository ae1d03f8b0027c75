/*
 * Holds the helpers the schema upgrades share, and their base screen. producerHasColumn and
 * domainWidth read the schema through named pool queries and close those queries again.
 * ensureDomain creates a missing domain from the fixed type table, and runUpgradeStep wraps one
 * statement in runWrite. UpgradeScreen lays out the text lines and the buttons, and its run button
 * calls the subclass's runUpgrade.
 */
#include "maintenance/schema_upgrade.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "ui/write_transaction.h"

namespace {
// The domains the upgrades' columns need, as the current schema defines them.
const std::map<QString, QString> domainTypes = {
    {QStringLiteral("SZOVEG20"), QStringLiteral("VARCHAR(20)")},
    {QStringLiteral("D_ERVKELT"), QStringLiteral("DATE")},
    {QStringLiteral("D_BLAP"),
     QStringLiteral("VARCHAR(12) CHARACTER SET WIN1250 COLLATE PXW_HUNDC")},
    {QStringLiteral("D_KAMARA"), QStringLiteral("VARCHAR(20) CHARACTER SET WIN1250")},
};
}  // namespace

bool producerHasColumn(App& app, const QString& probeQuery, const QString& column) {
    Query& q = app.data().query(probeQuery);
    // Only the result's field list is used; no row is read before the query is closed.
    q.reopen(QStringLiteral("SELECT * FROM ostermelo      "));
    const bool found = q.hasField(column);
    q.close();
    return found;
}

int domainWidth(App& app, const QString& domain) {
    Query& q = app.data().query(QStringLiteral("ZQ91"));
    q.reopen(QStringLiteral("SELECT COALESCE(RDB$CHARACTER_LENGTH, RDB$FIELD_LENGTH) FROM "
                            "RDB$FIELDS WHERE RDB$FIELD_NAME = :p1"),
             {{QStringLiteral("p1"), Value::text(domain)}});
    // A missing domain returns no row and gives 0. COALESCE prefers the character length and falls
    // back to the byte length when the former is null.
    const int width = q.isEmpty() ? 0 : static_cast<int>(q.valueAt(0, 0).asInteger());
    q.close();
    return width;
}

void ensureDomain(App& app, const QString& domain) {
    Query& q = app.data().query(QStringLiteral("ZQ91"));
    q.reopen(QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :p1"),
             {{QStringLiteral("p1"), Value::text(domain)}});
    // COUNT(*) always returns exactly one row, so valueAt(0, 0) is present even for an unknown
    // name.
    const bool exists = q.valueAt(0, 0).asInteger() > 0;
    q.close();
    if (exists) return;
    // The name and type come from the fixed table above, never from input.
    q.reexecute(QStringLiteral("CREATE DOMAIN %1 AS %2").arg(domain, domainTypes.at(domain)));
}

bool runUpgradeStep(App& app, const QString& query, const UpgradeStep& step) {
    return runWrite(app, step.startMessage, step.writeMessage,
                    [&] { app.data().query(query).reexecute(step.statement); });
}

UpgradeScreen::UpgradeScreen(App& app, const QString& className, const QString& caption,
                             const QStringList& lines, bool withCancel, QWidget* parent)
    : Screen(app, className, caption, parent) {
    auto* layout = new QVBoxLayout(this);
    for (const QString& line : lines) {
        auto* label = new QLabel(line, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* run = new QPushButton(QStringLiteral("Módosítás végrehajtása"), this);
    layout->addWidget(run);
    // The run button calls the subclass's runUpgrade, which decides what is probed and written.
    onClick(run, [this] { runUpgrade(); });
    if (withCancel) {
        auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
        layout->addWidget(cancel);
        // Without a cancel button, the screen can be closed only in the window's own way.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
}

void UpgradeScreen::finished() {
    ui().message(QStringLiteral("Módositás végrehajtva."));
}
