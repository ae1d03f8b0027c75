#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "declaration/line_file.h"

// The month's return as the authority's general form XML (namespace
// http://www.apeh.hu/abev/nyomtatvanyok/2005/01), which its online form filling imports: one
// form sheet per producer, carrying the same fields as the producer's import file.
namespace declaration {

inline const QString formSchemaFile = QStringLiteral("nyomtatvanyok.xsd");

// The buyer filing the return.
struct FormFiler {
    QString name;
    QString taxNumber;  // 8 or 11 digits, or "" when the buyer has none
    QString taxId;      // 10 digits, used when there is no tax number
};

// One producer's sheet: who it is, for the messages and the sheet's header, and its import file.
struct FormSheet {
    QString code;
    QString name;
    QString taxId;
    LineFile file;
};

// The digits of a tax number the schema takes (8 or 11 of them), else "".
QString schemaTaxNumber(const QString& taxNumber);

// form + "_" + yyyymm + "_" + the buyer's tax number digits + ".xml".
QString formXmlName(const QString& form, const QString& yearMonth, const FormFiler& filer);

struct FormXml {
    QByteArray bytes;
    QList<int> sheetLines;  // the line each sheet starts on, to name it in a schema problem
};

// The document, UTF-8; `from` and `to` are compact dates. Values come from the import files'
// data lines (the "$" header lines are not fields).
FormXml formXml(const QString& form, const FormFiler& filer, const QList<FormSheet>& sheets,
                const QString& from, const QString& to);

// Checks the buyer's identifiers, then the document against the schema; "" when it may be
// filed, else a message naming the buyer or the sheet's producer and the reason.
QString formXmlProblem(const FormFiler& filer, const QList<FormSheet>& sheets, const FormXml& xml,
                       const QString& schemaPath);

}  // namespace declaration
