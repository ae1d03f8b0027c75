/*
 * Builds the inventory transfer document from a query. openCollection fills the query with ticket
 * lines, and valueText formats each value by its column type. document walks every row and writes
 * one Records element per row, with one child per column named after the column in upper case.
 * After document, the query's cursor stands past its last row.
 */
#include "exchange/inventory_xml.h"

#include "data/errors.h"
#include "data/query.h"
#include "data/win1250.h"
#include "exchange/xml_escape.h"

namespace inventory {

void openCollection(Query& q, QDate from, QDate to, const QString& buyerCode) {
    // Line items drive the result and are joined to their header, producer and product; the three
    // named parameters fill the period bounds and the buyer code.
    q.reopen(
        {QStringLiteral("SELECT F_FELVKELT, S_BSZAM, S_TERMEKKOD, S_MEGNEVEZES, S_BIZONYLAT, "
                        "S_BRUTTO, S_MEGY, S_EAR, S_FELVAR, S_VTSZ, O_KOD, O_NEV, O_HELYSEGNEV, "
                        "O_UTCA, O_IRSZAM"),
         QStringLiteral("FROM fjsor"), QStringLiteral("LEFT JOIN fjfej ON F_BSZAM = S_BSZAM"),
         QStringLiteral("LEFT JOIN ostermelo ON O_KOD = F_OSTERMKOD"),
         QStringLiteral("LEFT JOIN termek ON T_KOD = S_TERMEKKOD"),
         QStringLiteral("WHERE (F_FELVKELT >= :p1 AND F_FELVKELT <= :p2) AND (S_AKOD = :p3)"),
         // The same rows in the same order on every run.
         QStringLiteral("ORDER BY F_FELVKELT, S_BSZAM, ID_FJSOR")},
        {{"p1", Value::date(from)}, {"p2", Value::date(to)}, {"p3", Value::text(buyerCode)}});
}

QString valueText(const Value& value, FieldType type) {
    switch (type) {
        case FieldType::Text: {
            const QString text = value.asText();
            return text.isEmpty() ? QStringLiteral("null") : text;
        }
        case FieldType::Integer:
        case FieldType::Decimal:
        case FieldType::Double:
            // Negative amounts are "0" for the inventory program.
            return !value.isNull() && value.asDouble() > 0 ? value.asText() : QStringLiteral("0");
        case FieldType::Date:
            return value.isNull() ? QStringLiteral("01.01.1900")
                                  : value.asDate().toString(QStringLiteral("MM.dd.yyyy"));
        case FieldType::Time:
            return value.isNull() ? QStringLiteral("00:00:00")
                                  : value.toVariant().toTime().toString(QStringLiteral("HH:mm:ss"));
        case FieldType::Timestamp:
            return value.isNull() ? QStringLiteral("01.01.1900 00:00:00")
                                  : value.toVariant().toDateTime().toString(
                                        QStringLiteral("MM.dd.yyyy HH:mm:ss"));
        case FieldType::Boolean:
            // Any nonzero integer reads as True, not just 1.
            return value.asInteger() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case FieldType::Other:
            break;
    }
    // Other, and any type the switch lacks, falls back to the plain text.
    return value.asText();
}

QByteArray document(Query& q) {
    QString xml = QStringLiteral("<fjegy_keszlethez>");
    QStringList names;
    for (int c = 0; c < q.fieldCount(); ++c) names << q.fieldName(c).toUpper();
    for (q.first(); !q.eof(); q.next()) {
        xml += QLatin1String("<Records>");
        const int row = q.recNo();
        for (int c = 0; c < names.size(); ++c) {
            // recNo gives the cursor's row, so values are read by row and column position rather
            // than by name.
            const QString value = valueText(q.valueAt(row, c), q.fieldType(c));
            // Escaping covers markup characters but not characters that XML forbids outright, so
            // one such value stops the whole document; the message names its document number and
            // column.
            if (const auto bad = firstXmlForbidden(value))
                throw AppError(
                    QStringLiteral("Az XML fájl nem készült el: a(z) %1 bizonylat %2 adata XML-ben "
                                   "nem megengedett karaktert tartalmaz (%3). Kérem javítsa!")
                        .arg(q.text(QStringLiteral("S_BSZAM")), names.at(c),
                             win1250::shownChar(*bad)));
            xml += QLatin1Char('<') + names.at(c) + QLatin1Char('>');
            xml += xmlEscape(value);
            xml += QLatin1String("</") + names.at(c) + QLatin1Char('>');
        }
        xml += QLatin1String("</Records>");
    }
    xml += QLatin1String("</fjegy_keszlethez>");
    return xml.toUtf8();
}

}  // namespace inventory
