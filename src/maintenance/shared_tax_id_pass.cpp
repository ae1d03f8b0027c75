/*
 * Flags repeated tax identification numbers among producers. TForm36's runUpgrade reads every
 * producer sorted by tax number and then code, and collects the ID of each producer whose trimmed,
 * non-blank tax number equals the one on the row before it. It then runs one write that sets
 * o_szja to 1 on each collected ID. The first producer of each group in code order is left as it
 * was, and the closing message appears only when the write reports success.
 */
#include "maintenance/shared_tax_id_pass.h"

#include <QPushButton>
#include <vector>

#include "ui/write_transaction.h"

TForm36::TForm36(App& app, QWidget* parent)
    : UpgradeScreen(app, QStringLiteral("TForm36"), QStringLiteral("Form36"), {}, false, parent) {
    // findChild returns some QPushButton child of the screen; when the base screen made none,
    // nothing is renamed.
    if (auto* button = findChild<QPushButton*>()) {
        button->setText(QStringLiteral("Button1"));
        button->setObjectName(QStringLiteral("Button1"));
    }
}

void TForm36::runUpgrade() {
    Query& producers = data().query(QStringLiteral("ZQ30"));
    producers.reopen(
        QStringLiteral("SELECT *  \n  FROM ostermelo     \n         ORDER BY "
                       "o_Adoazon, o_kod    "));
    // Every producer after the first of a group sharing one tax identification number; a blank
    // number is no identity, so blank ones are never grouped.
    std::vector<std::int64_t> later;
    QString previous;
    bool havePrevious = false;
    // The comparison with the previous row finds groups only because the query sorts by tax
    // number; for the rows A, A, B only the second A is collected.
    for (producers.first(); !producers.eof(); producers.next()) {
        const QString taxId = producers.text(QStringLiteral("O_ADOAZON")).trimmed();
        if (!taxId.isEmpty() && havePrevious && taxId == previous) {
            later.push_back(producers.integer(QStringLiteral("ID_OSTERMELO")));
        }
        // The previous value moves on for blank numbers too, and the isEmpty test keeps two blank
        // rows in a row from counting as a group.
        previous = taxId;
        havePrevious = true;
    }
    producers.close();
    // runWrite takes the error text for a failed write; with an empty list the body runs no
    // statement.
    const bool written =
        runWrite(app(), QStringLiteral("Hiba361: Östermelö módosítás közben!"), [&] {
            Query& q = data().query(QStringLiteral("ZQ31"));
            for (const std::int64_t id : later) {
                q.reexecute(
                    QStringLiteral("UPDATE ostermelo            \n  SET o_szja   = :p1  \n  WHERE "
                                   "ID_ostermelo = :p0 "),
                    {{QStringLiteral("p0"), Value::integer(id)},
                     {QStringLiteral("p1"), Value::integer(1)}});
            }
        });
    if (written) ui().message(QStringLiteral("Vége."));
}
