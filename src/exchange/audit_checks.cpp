/*
 * Checks a staged document's header, each of its lines and its line count against what the schema
 * requires. Each failed check throws a Refusal through refuse(), so the first failure ends the
 * export with a message naming the document's number. Columns are read by name through Row,
 * trimmed of blanks, so a value of only spaces counts as empty. When several checks fail, the
 * order of the checks decides which message the user sees.
 */
#include "exchange/audit_checks.h"

namespace audit {

// The document number n is read once and put into every message; missing() builds the shared
// "Nincs megadva … bizonylatban …" form.
void checkHeader(const Row& r, bool optionalBlock) {
    const QString n = r.text("FE_SZLASORSZAM");
    const auto missing = [&](const char* what) {
        refuse(inDocument(QStringLiteral("Nincs megadva"), n,
                          QStringLiteral("bizonylatban ") + QString::fromUtf8(what) + '!'));
    };
    if (r.text("KI_IRANYITOSZAM").isEmpty())
        refuse(QStringLiteral("Javitandó! Nincs megadva az átvevő irányitószám!"));
    if (r.text("VE_IRANYITOSZAM").isEmpty()) missing("az őstermelő irányitószáma");
    // An empty postcode was already refused on the line above, so this catches only one to three
    // characters: "123" is refused, "1234" passes.
    if (r.text("VE_IRANYITOSZAM").size() < 4)
        refuse(inDocument(QStringLiteral("Négy karekternél kevesebb"), n,
                          QStringLiteral("bizonylatban az őstermelő irányitószáma!")));
    if (r.text("KI_TELEPULES").isEmpty())
        refuse(QStringLiteral("Javitandó! Nincs megadva az átvevő helységnév!"));
    if (r.text("VE_TELEPULES").isEmpty()) missing("az őstermelő helységnév");
    if (r.text("KI_KOZTERULET_NEVE").isEmpty())
        refuse(QStringLiteral("Javitandó! Nincs megadva az átvevő utcanév!"));
    if (r.text("VE_KOZTERULET_NEVE").isEmpty()) missing("az őstermelő utcanév");
    // Tax numbers are optional here: an empty one passes, and only a present one shorter than 8
    // characters is refused, e.g. "1234567".
    const auto shortTaxNumber = [](const QString& s) { return !s.isEmpty() && s.size() < 8; };
    if (shortTaxNumber(r.text("VE_KOZADOSZAM")))
        refuse(inDocument(QStringLiteral("Kevesebb mint 8 karakter"), n,
                          QStringLiteral("bizonylatban az őstermelő közösségi adószáma!")));

    // What the schema requires beyond the checks above.
    const QString type = r.text("FE_SZLATIPUS");
    // The type must be exactly one character between "1" and "6" in text order: "7" fails the
    // range, "10" fails the size.
    if (type.size() != 1 || type < QLatin1String("1") || type > QLatin1String("6"))
        refuse(inDocument(QStringLiteral("Hibás (1-6 lehet)"), n,
                          QStringLiteral("bizonylatban a bizonylat tipusa!")));
    // The payment deadline is required only when the optional block is written.
    if (r.value("FE_SZLADATUM").isNull() || r.value("FE_TELJDATUM").isNull() ||
        (optionalBlock && r.value("NE_FIZ_HATARIDO").isNull()))
        missing("a kiállítás, a felvásárlás vagy a fizetés dátuma");
    // Unlike the producer's tax numbers, the buyer's is required: an empty one has size 0 and is
    // refused.
    const qsizetype buyerTaxNumber = r.text("KI_ADOSZAM").size();
    if (buyerTaxNumber < 8 || buyerTaxNumber > 20)
        refuse(inDocument(QStringLiteral("Nem 8-20 karakteres"), n,
                          QStringLiteral("bizonylatban az átvevő adószáma!")));
    if (r.text("KI_NEV").isEmpty()) missing("az átvevő neve");
    if (r.text("KI_IRANYITOSZAM").size() < 4)
        refuse(inDocument(QStringLiteral("Négy karekternél kevesebb"), n,
                          QStringLiteral("bizonylatban az átvevő irányitószáma!")));
    if (shortTaxNumber(r.text("VE_ADOSZAM")))
        refuse(inDocument(QStringLiteral("Kevesebb mint 8 karakter"), n,
                          QStringLiteral("bizonylatban az őstermelő adószáma!")));
    if (r.text("VE_NEV").isEmpty()) missing("az őstermelő neve");
    // A type "4" document must name the document it voids.
    if (type == QLatin1String("4") && r.text("MO_EREDETI_SORSZAM").isEmpty())
        missing("az érvénytelenített bizonylat száma");
    const QString selfBilling = r.text("ZA_ONSZAMLA");
    // Only these exact spellings pass, so "TRUE" or an empty value is refused.
    if (!isBooleanWord(selfBilling) && selfBilling != QLatin1String("1") &&
        selfBilling != QLatin1String("0"))
        refuse(inDocument(QStringLiteral("Csak true, false, 1 vagy 0 lehet"), n,
                          QStringLiteral("bizonylatban az önszámla értéke!")));
    if (optionalBlock && r.text("NE_SZLA_FORMA").size() > 100)
        refuse(inDocument(QStringLiteral("100 karakternél hosszabb"), n,
                          QStringLiteral("bizonylatban a számla forma!")));
}

void checkLine(const Row& line, const QString& number) {
    if (line.text("S_MEGNEVEZES").isEmpty())
        refuse(inDocument(QStringLiteral("Nincs megadva"), number,
                          QStringLiteral("bizonylatban a termék neve!")));
    if (line.text("S_MEGY").isEmpty())
        refuse(inDocument(QStringLiteral("Nincs megadva"), number,
                          QStringLiteral("bizonylatban a termék mértékegysége!")));
}

// A document is refused only when its count of lines is exactly zero.
void checkHasLines(int lines, const QString& number) {
    if (lines == 0)
        refuse(
            inDocument(QStringLiteral("Nincs tétele"), number, QStringLiteral(" bizonylatnak!")));
}

}  // namespace audit
