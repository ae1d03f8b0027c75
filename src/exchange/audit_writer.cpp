/*
 * Writes one staged document as its <szamla> element into a shared Lines buffer. header() writes
 * the head, issuer and buyer blocks and stores the document number. line() writes each item line
 * and adds its amounts to a per-rate group. finish() appends the deduction lines, the
 * modifying-invoice and optional blocks, and the rate and grand totals. The calls must come in
 * that order for each document, because finish() reads the groups and line count that line()
 * builds, and every refusal names the number that header() stored.
 */
#include "exchange/audit_writer.h"

#include <cmath>

#include "exchange/audit_checks.h"
#include "exchange/audit_xml.h"

namespace audit {

namespace {

// The amount format of a database value; exact for scaled decimals, NULL as 0.00.
QString amount(const Value& v, const QString& number) {
    QString out;
    bool ok = true;
    // Scaled decimals are rounded to cents with integer arithmetic, and every other kind goes
    // through a double. Example: scale 4 and scaled value 12345 give divisor 100, cents 123 and
    // rest 45; 45*2 < 100, so the result stays 1.23.
    if (v.kind() == Value::Kind::Decimal && v.scale() >= 2) {
        std::int64_t divisor = 1;
        // The divisor is 10 to the power scale-2. At scale 2 it stays 1, so the rest is 0 and the
        // value is already in cents.
        for (int i = 2; i < v.scale(); ++i) divisor *= 10;
        const std::int64_t scaled = v.scaled();
        std::int64_t cents = scaled / divisor;
        const std::int64_t rest = scaled % divisor;
        // C++ division truncates toward zero and the remainder keeps the dividend's sign, so a
        // half or more moves the result one cent away from zero. Example: -12350 at scale 4 gives
        // cents -123 and rest -50; 100 >= 100, so the result is -1.24.
        if (rest != 0 && std::llabs(rest) * 2 >= divisor) cents += scaled < 0 ? -1 : 1;
        ok = formatAmount(static_cast<double>(cents) / 100.0, out);
    } else {
        ok = formatAmount(v.asDouble(), out);
    }
    // formatAmount fails only past 10 integer digits, and the refusal message names the document
    // by its number.
    if (!ok)
        refuse(inDocument(QStringLiteral("Túl nagy összeg (legfeljebb 10 egész jegy)"), number,
                          QStringLiteral("bizonylatban!")));
    return out;
}

QString isoDate(const Value& v) {
    return v.asDate().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// The number is stored first. setDocument makes Lines name this document when it refuses a
// character, and line() and finish() pass m_number to their own checks and refusals.
void InvoiceWriter::header(const Row& r) {
    m_number = r.text("FE_SZLASORSZAM");
    Lines& o = m_out;
    o.setDocument(m_number);
    // The output order is the call order. Indents are fixed per depth: 2 for szamla, 4 for its
    // blocks, 6 and 8 inside them.
    o.add(2, QStringLiteral("<szamla>"));
    o.add(4, QStringLiteral("<fejlec>"));
    o.element(8, "szlasorszam", m_number);
    o.element(8, "szlatipus", r.text("FE_SZLATIPUS"));
    o.element(8, "szladatum", isoDate(r.value("FE_SZLADATUM")));
    o.element(8, "teljdatum", isoDate(r.value("FE_TELJDATUM")));
    o.add(4, QStringLiteral("</fejlec>"));

    o.add(4, QStringLiteral("<szamlakibocsato>"));
    // The issuer's tax number, name, postcode, town and street name are written even when empty,
    // while optional() drops its element for an empty value.
    o.element(6, "adoszam", r.text("KI_ADOSZAM"));
    o.optional(6, "kozadoszam", r.text("KI_KOZADOSZAM"));
    // kisadozo, and egyeni_vallalkozo below, are written only when the stored text passes
    // isBooleanWord. Any other value, blank included, leaves the element out.
    if (isBooleanWord(r.text("KI_KISADOZO"))) o.element(6, "kisadozo", r.text("KI_KISADOZO"));
    o.element(6, "nev", r.text("KI_NEV"));
    o.add(6, QStringLiteral("<cim>"));
    o.element(8, "iranyitoszam", r.text("KI_IRANYITOSZAM"));
    o.element(8, "telepules", r.text("KI_TELEPULES"));
    o.optional(8, "kerulet", r.text("KI_KERULET"));
    o.element(8, "kozterulet_neve", r.text("KI_KOZTERULET_NEVE"));
    o.optional(8, "kozterulet_jellege", r.text("KI_KOZTERULET_JELLEGE"));
    o.optional(8, "hazszam", r.text("KI_HAZSZAM"));
    o.optional(8, "epulet", r.text("KI_EPULET"));
    o.optional(8, "lepcsohaz", r.text("KI_LEPCSOHAZ"));
    o.optional(8, "szint", r.text("KI_SZINT"));
    o.optional(8, "ajto", r.text("KI_AJTO"));
    o.add(6, QStringLiteral("</cim>"));
    if (isBooleanWord(r.text("KI_EGYENI_VALLALKOZO")))
        o.element(6, "egyeni_vallalkozo", r.text("KI_EGYENI_VALLALKOZO"));
    o.optional(6, "ev_nyilv_tart_szam", r.text("KI_EV_NYILV_TART_SZAM"));
    o.optional(6, "ev_neve", r.text("KI_EV_NEVE"));
    o.add(4, QStringLiteral("</szamlakibocsato>"));

    o.add(4, QStringLiteral("<vevo>"));
    // The buyer's tax number and name may be absent, but its postcode and town are always written.
    o.optional(6, "adoszam", r.text("VE_ADOSZAM"));
    o.optional(6, "kozadoszam", r.text("VE_KOZADOSZAM"));
    o.optional(6, "nev", r.text("VE_NEV"));
    o.add(6, QStringLiteral("<cim>"));
    o.element(8, "iranyitoszam", r.text("VE_IRANYITOSZAM"));
    o.element(8, "telepules", r.text("VE_TELEPULES"));
    o.optional(8, "kerulet", r.text("VE_KERULET"));
    o.optional(8, "kozterulet_neve", r.text("VE_KOZTERULET_NEVE"));
    o.optional(8, "kozterulet_jellege", r.text("VE_KOZTERULET_JELLEGE"));
    o.optional(8, "hazszam", r.text("VE_HAZSZAM"));
    o.optional(8, "epulet", r.text("VE_EPULET"));
    o.optional(8, "lepcsohaz", r.text("VE_LEPCSOHAZ"));
    o.optional(8, "szint", r.text("VE_SZINT"));
    o.optional(8, "ajto", r.text("VE_AJTO"));
    o.add(6, QStringLiteral("</cim>"));
    o.add(4, QStringLiteral("</vevo>"));
}

void InvoiceWriter::line(const Row& l) {
    // The line is checked before any of its elements go into the buffer.
    checkLine(l, m_number);
    const QString name = l.text("S_MEGNEVEZES");
    const QString unit = l.text("S_MEGY");
    Lines& o = m_out;
    o.add(4, QStringLiteral("<termek_szolgaltatas_tetelek>"));
    o.element(6, "termeknev", name);
    o.optional(6, "besorszam", l.text("S_VTSZ"));
    // The quantity comes from S_NETTO, the net price from S_FELVAR and the unit price from S_EAR.
    // Each amount passes the same 10-digit limit.
    o.element(6, "menny", amount(l.value("S_NETTO"), m_number));
    o.element(6, "mertekegys", unit);
    o.element(6, "nettoar", amount(l.value("S_FELVAR"), m_number));
    o.element(6, "nettoegysar", amount(l.value("S_EAR"), m_number));
    o.element(6, "adokulcs", amount(l.value("S_KOMPMERTEKE"), m_number));
    o.element(6, "adoertek", amount(l.value("S_KOMPFELAR"), m_number));
    o.add(4, QStringLiteral("</termek_szolgaltatas_tetelek>"));

    // The rate groups as GROUP BY S_KOMPMERTEKE gives them: NULL first, then ascending.
    const Value rate = l.value("S_KOMPMERTEKE");
    // A NULL rate gets -HUGE_VAL as its key, so the ascending map puts it before every real rate.
    // Rates that are equal as doubles share one group, and g.rate keeps the latest line's value
    // under that key.
    const double key = rate.isNull() ? -HUGE_VAL : rate.asDouble();
    RateGroup& g = m_groups[key];
    g.rate = rate;
    g.net += l.value("S_FELVAR").asDouble();
    g.tax += l.value("S_KOMPFELAR").asDouble();
    // Gross is only summed here; it appears in the totals, not on the item line.
    g.gross += l.value("S_VETELAR").asDouble();
    // Only real lines are counted; deductions added by finish() do not count.
    ++m_lines;
}

void InvoiceWriter::finish(const Row& r) {
    // A document with no item lines is refused before any of its closing elements are written.
    checkHasLines(m_lines, m_number);
    Lines& o = m_out;
    // Deductions follow the real lines as extra item lines. They enter neither the rate groups nor
    // the totals.
    deduction("Szja levonás", r.value("SZJA_BRUTTOAR"));
    deduction("Tagi hozzájárul levonás", r.value("TAGI_BRUTTOAR"));
    deduction("Levonás", r.value("LEV_BRUTTOAR"));
    // Only type 4 documents get the modifying block with the original document number.
    if (r.text("FE_SZLATIPUS") == QLatin1String("4")) {
        o.add(4, QStringLiteral("<modosito_szla>"));
        o.element(6, "eredeti_sorszam", r.text("MO_EREDETI_SORSZAM"));
        o.add(4, QStringLiteral("</modosito_szla>"));
    }
    o.add(4, QStringLiteral("<zaradekok>"));
    // Written as stored, blanks included.
    o.element(6, "onszamla", r.value("ZA_ONSZAMLA").asText());
    o.add(4, QStringLiteral("</zaradekok>"));
    if (m_optional) {
        o.add(4, QStringLiteral("<nem_kotelezo>"));
        o.element(6, "fiz_hatarido", isoDate(r.value("NE_FIZ_HATARIDO")));
        // Any payment mode other than "x" is written as cash.
        o.element(6, "fiz_mod",
                  r.text("NE_FIZ_MOD") == QLatin1String("x") ? QStringLiteral("átutalás")
                                                             : QStringLiteral("készpénz"));
        o.optional(6, "penznem", r.text("NE_PENZNEM"));
        o.optional(6, "szla_forma", r.text("NE_SZLA_FORMA"));
        o.optional(6, "kibocsato_bankszla", r.text("NE_KIBOCSATO_BANKSZLA"));
        o.optional(6, "befogado_bankszla", r.text("NE_BEFOGADO_BANKSZLA"));
        o.add(4, QStringLiteral("</nem_kotelezo>"));
    }
    o.add(4, QStringLiteral("<osszesites>"));
    double net = 0, tax = 0, gross = 0;
    // Groups come out in key order, NULL rate first and then ascending. Their sums are wrapped in
    // Value::real, so they take the double rounding path.
    for (const auto& [key, g] : m_groups) {
        o.add(6, QStringLiteral("<afarovat>"));
        o.element(8, "nettoar", amount(Value::real(g.net), m_number));
        o.element(8, "adokulcs", amount(g.rate, m_number));
        o.element(8, "adoertek", amount(Value::real(g.tax), m_number));
        o.element(8, "bruttoar", amount(Value::real(g.gross), m_number));
        o.add(6, QStringLiteral("</afarovat>"));
        net += g.net;
        tax += g.tax;
        gross += g.gross;
    }
    // The grand totals are the sums of the group sums, so they match the rate rows above them.
    o.add(6, QStringLiteral("<vegosszeg>"));
    o.element(8, "nettoarossz", amount(Value::real(net), m_number));
    o.element(8, "afaertekossz", amount(Value::real(tax), m_number));
    o.element(8, "bruttoarossz", amount(Value::real(gross), m_number));
    o.add(6, QStringLiteral("</vegosszeg>"));
    o.add(4, QStringLiteral("</osszesites>"));
    o.add(2, QStringLiteral("</szamla>"));
}

void InvoiceWriter::deduction(const char* name, const Value& value) {
    // A zero deduction writes nothing. A nonzero one becomes a single item with quantity 1.00,
    // unit db and only a net price.
    if (value.asDouble() == 0) return;
    Lines& o = m_out;
    o.add(4, QStringLiteral("<termek_szolgaltatas_tetelek>"));
    o.element(6, "termeknev", QString::fromUtf8(name));
    o.element(6, "menny", QStringLiteral("1.00"));
    o.element(6, "mertekegys", QStringLiteral("db"));
    o.element(6, "nettoar", amount(value, m_number));
    o.add(4, QStringLiteral("</termek_szolgaltatas_tetelek>"));
}

}  // namespace audit
