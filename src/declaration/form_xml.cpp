/*
 * Turns the import files' lines into the authority's form XML, one sheet per producer under a
 * single root, and checks the result. formXml writes each sheet's filer and producer header, then
 * every non-$ line of the sheet's import file as a field, recording the line where each sheet
 * starts. formXmlProblem uses those line numbers to name the producer whose sheet holds the first
 * schema problem. schemaTaxNumber decides whether the filer is identified by tax number or by tax
 * id, both in the XML and in its file name.
 */
#include "declaration/form_xml.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <string>

#include "exchange/xml_escape.h"
#include "exchange/xml_schema.h"

namespace declaration {

namespace {
// Keeps only digit characters: "12345678-2-13" gives "12345678213".
QString digitsOf(const QString& text) {
    QString digits;
    for (QChar c : text) {
        if (c.isDigit()) digits += c;
    }
    return digits;
}

bool isTaxId(const QString& text) {
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    return tenDigits.match(text).hasMatch();
}

QString producerName(const FormSheet& sheet) {
    return QStringLiteral("A(z) %1 kódú őstermelő (%2)").arg(sheet.code, sheet.name.trimmed());
}

// Writes the document a line at a time, counting lines so a schema problem can be traced back
// to its sheet.
class Writer {
public:
    void open(int depth, const char* tag) { line(depth, std::string("<") + tag + '>'); }
    void close(int depth, const char* tag) { line(depth, std::string("</") + tag + '>'); }
    // The indent is built into the text and passed to line with depth 0, so it is not added twice.
    void element(int depth, const char* tag, const QString& value) {
        std::string text(static_cast<size_t>(depth) * 2, ' ');
        text += std::string("<") + tag + '>';
        appendXmlEscaped(text, value);
        text += std::string("</") + tag + '>';
        line(0, text);
    }
    void field(const QByteArray& code, const QString& value) {
        // Six spaces put fields at depth 3, inside mezok at depth 2.
        std::string text = "      <mezo eazon=\"";
        appendXmlEscaped(text, QString::fromLatin1(code));
        text += "\">";
        appendXmlEscaped(text, value);
        text += "</mezo>";
        line(0, text);
    }
    void line(int depth, const std::string& text) {
        m_bytes.append(static_cast<size_t>(depth) * 2, ' ');
        m_bytes += text;
        m_bytes += "\r\n";
        ++m_lines;
    }
    // The number the next written line will get, counting from 1.
    int nextLine() const { return m_lines + 1; }
    QByteArray take() { return QByteArray::fromStdString(m_bytes); }

private:
    std::string m_bytes;
    int m_lines = 0;
};
}  // namespace

// Only 8 or 11 digits count: "12345678-2-13" becomes "12345678213", while a 10-digit value gives
// an empty text.
QString schemaTaxNumber(const QString& taxNumber) {
    const QString digits = digitsOf(taxNumber);
    return digits.size() == 8 || digits.size() == 11 ? digits : QString();
}

// Example: form "2408M", month "202408" and tax number "12345678-2-13" give
// "2408M_202408_12345678213.xml"; without a usable tax number, the tax id's digits are used.
QString formXmlName(const QString& form, const QString& yearMonth, const FormFiler& filer) {
    const QString number = schemaTaxNumber(filer.taxNumber);
    return form + QLatin1Char('_') + yearMonth + QLatin1Char('_') +
           (number.isEmpty() ? digitsOf(filer.taxId) : number) + QStringLiteral(".xml");
}

FormXml formXml(const QString& form, const FormFiler& filer, const QList<FormSheet>& sheets,
                const QString& from, const QString& to) {
    static QStringDecoder latin2("ISO-8859-2");
    const QString taxNumber = schemaTaxNumber(filer.taxNumber);
    FormXml result;
    result.sheetLines.reserve(sheets.size());
    Writer w;
    w.line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    w.line(0, "<nyomtatvanyok xmlns=\"http://www.apeh.hu/abev/nyomtatvanyok/2005/01\">");
    for (const FormSheet& sheet : sheets) {
        // Records the line of the sheet's opening tag, e.g. 3 for the first sheet, after the two
        // header lines.
        result.sheetLines << w.nextLine();
        w.open(1, "nyomtatvany");
        w.open(2, "nyomtatvanyinformacio");
        w.element(3, "nyomtatvanyazonosito", form);
        w.open(3, "adozo");
        w.element(4, "nev", filer.name.trimmed());
        if (taxNumber.isEmpty())
            w.element(4, "adoazonosito", filer.taxId.trimmed());
        else
            w.element(4, "adoszam", taxNumber);
        w.close(3, "adozo");
        w.open(3, "munkavallalo");
        w.element(4, "nev", sheet.name.trimmed());
        w.element(4, "adoazonosito", sheet.taxId);
        w.close(3, "munkavallalo");
        w.open(3, "idoszak");
        w.element(4, "tol", from);
        w.element(4, "ig", to);
        w.close(3, "idoszak");
        w.close(2, "nyomtatvanyinformacio");
        w.open(2, "mezok");
        for (const QByteArray& line : sheet.file.lines) {
            // $ lines are the import file's header, not form fields; the rest are split at the
            // first "=" into code and value.
            if (line.startsWith('$')) continue;
            const qsizetype equals = line.indexOf('=');
            // The import file's bytes are ISO-8859-2, already free of control characters.
            w.field(line.left(equals), latin2.decode(line.mid(equals + 1)));
        }
        w.close(2, "mezok");
        w.close(1, "nyomtatvany");
    }
    w.line(0, "</nyomtatvanyok>");
    result.bytes = w.take();
    return result;
}

QString formXmlProblem(const FormFiler& filer, const QList<FormSheet>& sheets, const FormXml& xml,
                       const QString& schemaPath) {
    const QString buyer = QStringLiteral("A nyomtatvány XML nem készült el: ");
    // A filer without a tax number needs a 10-digit tax id; one with a tax number needs it to
    // reduce to 8 or 11 digits. Both checks come before the schema, so the message names the
    // buyer's own data.
    if (filer.taxNumber.trimmed().isEmpty()) {
        if (!isTaxId(filer.taxId.trimmed()))
            return buyer + QStringLiteral(
                               "az átvevőnek nincs adószáma, és az adóazonosító jele (%1) nem 10 "
                               "számjegy.")
                               .arg(filer.taxId.trimmed());
    } else if (schemaTaxNumber(filer.taxNumber).isEmpty()) {
        return buyer + QStringLiteral("az átvevő adószáma (%1) nem 8 vagy 11 számjegy.")
                           .arg(filer.taxNumber.trimmed());
    }
    const QList<XmlSchemaProblem> problems = schemaProblems(xml.bytes, schemaPath);
    if (problems.isEmpty()) return {};
    // The sheet holding the first problem's line names the producer.
    const XmlSchemaProblem& first = problems.first();
    qsizetype sheet = -1;
    for (qsizetype i = 0; i < xml.sheetLines.size() && xml.sheetLines[i] <= first.line; ++i)
        sheet = i;
    const QString who = sheet >= 0 && first.line > 0
                            ? producerName(sheets[sheet]) + QStringLiteral(" adatai: ")
                            : QString();
    return buyer + QStringLiteral("nem felel meg a nyomtatvány sémájának. ") + who +
           schemaProblemText(problems);
}

}  // namespace declaration
