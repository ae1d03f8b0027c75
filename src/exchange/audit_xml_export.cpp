// The audit XML file: the staged documents checked and written in one pass, replacing the
// target only when the whole file is written.
#include <QFile>

#include "data/clock.h"
#include "data/database.h"
#include "data/safe_file.h"
#include "exchange/audit_checks.h"
#include "exchange/audit_writer.h"
#include "exchange/audit_xml.h"
#include "exchange/xml_schema.h"
#include "ui/app.h"

namespace audit {

ExportResult exportFile(App& app, const ExportRequest& request) {
    ExportResult result;
    Database& db = app.data().database();
    QDate periodFrom = request.range.from;
    QDate periodTo = request.range.to;
    {
        // One aggregate row over the whole staging gives the count and the lowest and highest
        // document numbers and dates, for the file's header elements.
        auto figures =
            db.open(QStringLiteral("SELECT count(*) AS db, MIN(FE_SZLASORSZAM) AS minbiz, "
                                   "MAX(FE_SZLASORSZAM) AS maxbiz, MIN(FE_SZLADATUM) AS mindat, "
                                   "MAX(FE_SZLADATUM) AS maxdat FROM NAVFEJ"),
                    {});
        QByteArray bytes;
        figures->fetch(bytes);
        // Unpack positions follow the SELECT list: 0 is the count, 1 and 2 the numbers, 3 and 4
        // the dates.
        result.count = static_cast<int>(Cursor::unpack(bytes, 0).asInteger());
        result.minNumber = Cursor::unpack(bytes, 1).asText().trimmed();
        result.maxNumber = Cursor::unpack(bytes, 2).asText().trimmed();
        if (request.range.byNumber) {
            // The period of a number range is that of the documents found.
            periodFrom = Cursor::unpack(bytes, 3).asDate();
            periodTo = Cursor::unpack(bytes, 4).asDate();
        }
    }
    // An empty staging returns before the target is opened, so no file is touched.
    if (result.count == 0) {
        result.message = nothingFound;
        return result;
    }
    SafeFile file(request.path);
    if (!file.open()) {
        result.message = file.errorText();
        return result;
    }
    try {
        Lines out;
        // The UTF-8 byte-order mark is written first, ahead of the XML declaration.
        file.write(QByteArray("\xEF\xBB\xBF"));
        out.add(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        out.add(0, QString::fromLatin1(rootLine));
        out.element(2, "export_datuma", clockNow().date().toString(QStringLiteral("yyyy-MM-dd")));
        out.element(2, "export_szla_db", QString::number(result.count));
        out.element(2, "kezdo_ido", periodFrom.toString(QStringLiteral("yyyy-MM-dd")));
        out.element(2, "zaro_ido", periodTo.toString(QStringLiteral("yyyy-MM-dd")));
        out.element(2, "kezdo_szla_szam", result.minNumber);
        out.element(2, "zaro_szla_szam", result.maxNumber);
        file.write(out.take());

        auto headers = db.open(QStringLiteral("SELECT * FROM NAVFEJ ORDER BY FE_SZLASORSZAM"), {});
        // Every staged document's lines in one pass, in the documents' order.
        auto lines = db.open(
            QStringLiteral(
                "SELECT FE_SZLASORSZAM, S_MEGNEVEZES, S_VTSZ, S_NETTO, S_MEGY, S_FELVAR, S_EAR, "
                "S_KOMPMERTEKE, S_KOMPFELAR, S_VETELAR FROM NAVFEJ JOIN FJSOR ON S_BSZAM = "
                "FE_SZLASORSZAM ORDER BY FE_SZLASORSZAM, ID_FJSOR"),
            {});
        Row header(*headers);
        Row line(*lines);
        // Both cursors are ordered by document number, so this is a merge. The line cursor is
        // primed once and advanced only while its number equals the current header's, which reads
        // each line once.
        bool haveLine = lines->next();
        int written = 0;
        while (headers->next()) {
            // The header is checked before any part of the document reaches the buffer.
            checkHeader(header, request.optionalBlock);
            InvoiceWriter invoice(out, request.optionalBlock);
            invoice.header(header);
            const QString number = header.value("FE_SZLASORSZAM").asText();
            while (haveLine && line.value("FE_SZLASORSZAM").asText() == number) {
                invoice.line(line);
                haveLine = lines->next();
            }
            invoice.finish(header);
            // Every 500 documents the buffer goes to the file and progress is reported. Example:
            // 1234 documents report at 500 and 1000, and the rest is written with the closing tag.
            if (++written % 500 == 0) {
                file.write(out.take());
                if (request.progress) request.progress(written, result.count);
            }
        }
        out.add(0, QStringLiteral("</szamlak>"));
        file.write(out.take());
    } catch (const Refusal& refusal) {
        result.message = refusal.message;
        return result;
    }
    // Only commit puts the new file in place; when it fails, its error text becomes the message.
    if (!file.commit()) {
        result.message = file.errorText();
        return result;
    }
    result.written = true;
    return result;
}

QString validateAgainstSchema(const QString& xmlPath, const QString& schemaPath) {
    return schemaProblemText(schemaProblemsOfFile(xmlPath, schemaPath));
}

}  // namespace audit
