/*
 * Stages the current buyer's tickets of a date or number range into NAVFEJ, checks the range
 * beforehand, and keeps a key that lets the export refuse a stale staging. collect() checks the
 * range and the buyer record, empties NAVFEJ and NAVSOR, and opens ZQ21 on the range for the
 * screen's grid. It then runs rangeIsWhole's three checks through ZQ22 and stages with one INSERT
 * … SELECT. That insert uses the same WHERE clause from rangeClause and the same values from
 * rangeParams, whose parameter names must match. formatAmount is the amount format the XML writer
 * uses.
 */
#include "exchange/audit_xml.h"

#include <QFile>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "data/clock.h"
#include "data/database.h"
#include "data/safe_file.h"
#include "exchange/xml_escape.h"
#include "ui/app.h"
#include "ui/write_transaction.h"

namespace audit {
namespace {

// The range filters, chosen by the program; every value is bound.
QString rangeClause(const AuditRange& range) {
    // Number bounds compare f_bszam as text, so they order correctly only when written at the same
    // width with leading zeros. Every variant also filters on the buyer through :p3.
    if (range.byNumber)
        return QStringLiteral("WHERE ( f_bszam >= :p4) AND (f_bszam <= :p5) AND (f_akod = :p3)");
    if (range.byPurchaseDate)
        return QStringLiteral(
            "WHERE ( f_felvkelt >= :p1) AND (f_felvkelt <= :p2) AND (f_akod = :p3)");
    return QStringLiteral("WHERE ( f_kelt >= :p1) AND (f_kelt <= :p2) AND (f_akod = :p3)");
}

// The names pair with rangeClause: p4/p5 for numbers, p1/p2 for dates, p3 for the buyer. A number
// range binds no dates, and a date range binds no numbers.
Query::Params rangeParams(const AuditRange& range, const QString& buyer) {
    if (range.byNumber) {
        return {{"p4", Value::text(range.fromNumber)},
                {"p5", Value::text(range.toNumber)},
                {"p3", Value::text(buyer)}};
    }
    return {
        {"p1", Value::date(range.from)}, {"p2", Value::date(range.to)}, {"p3", Value::text(buyer)}};
}

// The first column of every row of the statement open on `q`, as trimmed text; closes `q`.
QStringList firstColumn(Query& q) {
    QStringList values;
    // Each row is read by its record number through valueAt, and surrounding spaces are trimmed.
    for (q.first(); !q.eof(); q.next()) values << q.valueAt(q.recNo(), 0).asText().trimmed();
    q.close();
    return values;
}

QString numberList(const QStringList& numbers) {
    // Example: 25 numbers show the first 20 joined by commas, then an ellipsis; 20 or fewer are
    // all shown.
    constexpr int shown = 20;
    QString text = numbers.mid(0, shown).join(QStringLiteral(", "));
    if (numbers.size() > shown) text += QStringLiteral(", …");
    return text;
}

// Lists the tickets of the range that the staging would lose or double, or that cannot be
// staged; true when there is none.
bool rangeIsWhole(App& app, const AuditRange& range) {
    // All three checks use ZQ22, so ZQ21, already opened on the range by collect, is left as it
    // is.
    Query& q = app.data().query("ZQ22");
    const QString where = rangeClause(range);
    const QString buyer = app.run().buyerCode;
    const auto list = [&](const QString& sql) {
        q.reopen(sql, rangeParams(range, buyer));
        return firstColumn(q);
    };
    // Left joins keep tickets whose producer or buyer row is missing, and the IS NULL test selects
    // exactly those.
    const QStringList orphans = list(
        "SELECT f_bszam FROM fjfej LEFT JOIN ostermelo ON f_ostermkod = o_kod LEFT JOIN atvevo ON "
        "v_akod = f_akod " +
        where + " AND (o_kod IS NULL OR v_akod IS NULL) ORDER BY f_bszam");
    if (!orphans.isEmpty()) {
        app.ui().message(QStringLiteral("Javitandó! Nincs meg az őstermelő vagy az átvevő adata "
                                        "a(z) %1 bizonylatnál!")
                             .arg(numberList(orphans)));
        return false;
    }
    // With inner joins a ticket yields one row per matching producer and buyer row. A code
    // repeated in ostermelo or atvevo therefore shows as count > 1, and the insert would stage
    // that document more than once.
    const QStringList doubled = list(
        "SELECT f_bszam FROM fjfej JOIN ostermelo ON f_ostermkod = o_kod JOIN atvevo ON v_akod = "
        "f_akod " +
        where + " GROUP BY f_bszam HAVING count(*) > 1 ORDER BY f_bszam");
    if (!doubled.isEmpty()) {
        app.ui().message(QStringLiteral("Javitandó! Többször szerepel a(z) %1 bizonylatszám "
                                        "(ismétlődő őstermelő vagy átvevő kód)!")
                             .arg(numberList(doubled)));
        return false;
    }
    // The insert copies these three dates into FE_SZLADATUM, FE_TELJDATUM and NE_FIZ_HATARIDO, and
    // the writer formats the first two and the due date as ISO dates.
    const QStringList undated = list(
        "SELECT f_bszam FROM fjfej JOIN ostermelo ON f_ostermkod = o_kod JOIN atvevo ON v_akod = "
        "f_akod " +
        where +
        " AND (f_kelt IS NULL OR f_felvkelt IS NULL OR f_fizkelt IS NULL) ORDER BY f_bszam");
    if (!undated.isEmpty()) {
        app.ui().message(QStringLiteral("Hiba401: NAV INSERT -ben\nHiányzik a kiállítás, a "
                                        "felvásárlás vagy a fizetés dátuma: %1")
                             .arg(numberList(undated)));
        return false;
    }
    return true;
}

bool emptyTable(App& app, const QString& table) {
    // The table name is formatted into the SQL text, so only fixed names belong here. collect
    // treats a false result as an emptying that failed.
    const QString sql = QStringLiteral("DELETE FROM %1 ").arg(table);
    return runWrite(app, QStringLiteral("Hiba402: az delete közben a %1-ben!").arg(table),
                    QStringLiteral("Hiba401: %1 DELETE törlésekor").arg(table),
                    [&] { app.data().query("ZQ21").reexecute(sql); });
}

// Columns and selected values pair by position. The three deductions are negated, :p6 and :p7
// carry the screen's self-billing and invoice-form texts, and the discount, rate and tax columns
// are staged as 0. The WHERE clause is appended from rangeClause.
const char* const stagingInsert =
    "INSERT INTO NAVFEJ (FE_SZLASORSZAM, FE_SZLADATUM, FE_TELJDATUM, NE_FIZ_MOD, TE_ARENGEDM, "
    "FE_SZLATIPUS, MO_EREDETI_SORSZAM, NE_FIZ_HATARIDO, SZJA_BRUTTOAR, TAGI_BRUTTOAR, "
    "LEV_BRUTTOAR, KI_NEV, KI_IRANYITOSZAM, KI_TELEPULES, KI_KOZTERULET_NEVE, KI_ADOSZAM, "
    "NE_KIBOCSATO_BANKSZLA, KI_KERULET, KI_KOZTERULET_JELLEGE, KI_HAZSZAM, KI_EPULET, "
    "KI_LEPCSOHAZ, KI_SZINT, KI_AJTO, VE_NEV, VE_IRANYITOSZAM, VE_TELEPULES, VE_KOZTERULET_NEVE, "
    "VE_ADOSZAM, NE_BEFOGADO_BANKSZLA, VE_KERULET, VE_KOZTERULET_JELLEGE, VE_HAZSZAM, VE_EPULET, "
    "VE_LEPCSOHAZ, VE_SZINT, VE_AJTO, KI_EGYENI_VALLALKOZO, KI_EV_NYILV_TART_SZAM, KI_EV_NEVE, "
    "ZA_ONSZAMLA, NE_PENZNEM, NE_SZLA_FORMA, TE_ADOKULCS, TE_ADOERTEK, KI_KISADOZO, "
    "KI_KOZADOSZAM, VE_KOZADOSZAM)\n"
    "SELECT f_bszam, f_kelt, f_felvkelt, f_utal, 0, f_tipus, f_ervenyt, f_fizkelt, "
    "f_szjalevon * -1, f_tagilevon * -1, f_levonas * -1, v_neve, v_irszam, v_helyseg, v_utca, "
    "v_adoszam, v_bankszla, v_kerulet, v_jelleg, v_hazszam, v_epulet, v_lepcso, v_szint, v_ajto, "
    "o_nev, o_irszam, o_helysegnev, o_utca, o_adoszam, o_bankszla, o_kerulet, o_jelleg, "
    "o_hazszam, o_epulet, o_lepcso, o_szint, o_ajto, v_ev, v_evnyilv, v_ev_neve, "
    "CAST(:p6 AS VARCHAR(250)), 'Ft', CAST(:p7 AS VARCHAR(250)), 0, 0, v_kisado, v_kozadoszam, "
    "o_kozadoszam\n"
    "FROM fjfej JOIN ostermelo ON f_ostermkod = o_kod JOIN atvevo ON v_akod = f_akod";

// ZQ21 is the query the screen's grid and navigator are bound to, so opening it here shows the
// range's tickets.
void openCollection(App& app, const AuditRange& range) {
    app.data().query("ZQ21").reopen(
        {QStringLiteral(
             "SELECT * FROM fjfej JOIN ostermelo ON f_ostermkod = o_kod JOIN atvevo ON v_akod = "
             "f_akod"),
         rangeClause(range)},
        rangeParams(range, app.run().buyerCode));
}

}  // namespace

bool collect(App& app, const AuditRange& range, const QString& selfBilling,
             const QString& invoiceForm) {
    Ui& ui = app.ui();
    // This compares the date fields whatever the range mode is.
    if (range.from > range.to) {
        ui.message(QStringLiteral("Dátum tól-ig hiba."));
        return false;
    }
    // A staging that cannot be emptied would mix two collections.
    app.run().auditCollection.clear();
    if (!emptyTable(app, QStringLiteral("NAVFEJ")) || !emptyTable(app, QStringLiteral("NAVSOR")))
        return false;

    Query& buyer = app.data().query("ZQ60");
    buyer.reopen(QStringLiteral("SELECT * FROM atvevo WHERE v_akod = :p0"),
                 {{"p0", Value::text(app.run().buyerCode)}});
    // The buyer record needs a street. Its community tax number may be empty, but a given one
    // needs at least 8 characters: 5 is refused, while 0 or 8 pass.
    if (buyer.text("V_UTCA").trimmed().isEmpty()) {
        ui.message(QStringLiteral("Javitandó! Nincs megadva az átvevő utca!"));
        return false;
    }
    const qsizetype communityLength = buyer.text("V_KOZADOSZAM").trimmed().size();
    if (communityLength >= 1 && communityLength <= 7) {
        ui.message(QStringLiteral("Javitandó! Közösségi adószám legalább 8 karakter!"));
        return false;
    }

    openCollection(app, range);
    // The range checks run before the emptiness test, so a broken range is reported even when it
    // also holds unstageable rows.
    if (!rangeIsWhole(app, range)) return false;
    if (app.data().query("ZQ21").isEmpty()) {
        ui.message(nothingFound);
        return false;
    }
    const bool staged =
        runWrite(app, QStringLiteral("Hiba402: az INSERT közben a NAV-ban!"),
                 QStringLiteral("Hiba401: NAV INSERT -ben"), [&] {
                     // The insert binds the range's parameters plus p6 and p7, inside runWrite, so
                     // a failure is reported with the two given messages.
                     Query::Params params = rangeParams(range, app.run().buyerCode);
                     params.emplace_back("p6", Value::text(selfBilling));
                     params.emplace_back("p7", Value::text(invoiceForm));
                     app.data().query("ZQ22").reexecute(
                         {QString::fromUtf8(stagingInsert), rangeClause(range)}, params);
                 });
    openCollection(app, range);  // the commit closed it
    if (!staged) return false;
    // The key is stored only after a successful insert, and exportXml compares it with the range
    // the screen asks for.
    app.run().auditCollection = collectionKey(app.run().buyerCode, range);
    ui.message(
        QStringLiteral("1.A FEJ adatok kigyűjtése vége.\n2. Folytatás az \"EXPORT\" gombra."));
    return true;
}

// Example: buyer code A in number mode gives "A|N|<from>|<to>". A date range gives "A|F|…" over
// purchase dates or "A|K|…" over issue dates, with ISO dates. Fields the mode does not use are
// left out, so changing them does not invalidate a collection.
QString collectionKey(const QString& buyerCode, const AuditRange& range) {
    if (range.byNumber)
        return QStringLiteral("%1|N|%2|%3").arg(buyerCode, range.fromNumber, range.toNumber);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(buyerCode, range.byPurchaseDate ? QStringLiteral("F") : QStringLiteral("K"),
             range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate));
}

bool hasStagedDocuments(App& app) {
    Query& q = app.data().query("ZQ22");
    // Existence only, probed by document number: the buyer index would be read whole per row.
    q.reopen(
        QStringLiteral(
            "SELECT FIRST 1 fe_szlasorszam FROM navfej WHERE EXISTS (SELECT 1 FROM fjfej WHERE "
            "f_bszam = fe_szlasorszam AND f_akod || '' = :p0)"),
        {{"p0", Value::text(app.run().buyerCode)}});
    const bool found = !q.isEmpty();
    q.close();
    return found;
}

bool formatAmount(double value, QString& out) {
    // Example: -0.125 * 100 is exactly -12.5, which rounds to -13, so the text is -0.13.
    const double cents = std::round(value * 100);  // halves away from zero
    // The negated comparison also rejects NaN. 1e12 cents is 10^10 units, so 9999999999.99 passes
    // and 10000000000.00 fails.
    if (!(std::fabs(cents) < 1e12)) return false;
    const auto whole = static_cast<long long>(cents);
    // The magnitude is taken in unsigned arithmetic, and units and cents are printed separately.
    // Example: -250 cents gives "-2.50", and 7 cents gives "0.07".
    const unsigned long long magnitude = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                                   : static_cast<unsigned long long>(whole);
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%s%llu.%02llu", whole < 0 ? "-" : "",
                                   magnitude / 100, magnitude % 100);
    out = QString::fromLatin1(text, size);
    return true;
}

}  // namespace audit
