/*
 * Checks XML against an XSD schema with libxml2, either streaming a file from disk or parsing a
 * document from memory first. Both paths go through validateWith(), which parses the schema and
 * routes schema and validation errors through collectError() into one list. parseDocument() also
 * reports well-formedness errors. schemaProblemText() turns the list into one message line per
 * problem.
 */
#include "exchange/xml_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QFile>
#include <QStringList>
#include <functional>

namespace {
// Problems past this count are dropped by collectError(), so a badly broken file yields a short
// list.
constexpr int maxProblems = 10;

#if LIBXML_VERSION >= 21200
using ErrorPointer = const xmlError*;
#else
using ErrorPointer = xmlErrorPtr;
#endif

// The context is the problem list passed when the callback is registered, and each error keeps its
// line and trimmed message.
void collectError(void* context, ErrorPointer error) {
    auto* problems = static_cast<QList<XmlSchemaProblem>*>(context);
    if (!error || problems->size() >= maxProblems) return;
    problems->append(
        {error->line, QString::fromUtf8(error->message ? error->message : "").trimmed()});
}

// Parses the schema and runs `validate` with a validation context; its non-zero result without a
// reported problem still counts as one.
QList<XmlSchemaProblem> validateWith(const QString& schemaPath,
                                     const std::function<int(xmlSchemaValidCtxtPtr)>& validate) {
    // Initialises libxml2 before any of its parsers are used.
    xmlInitParser();
    QList<XmlSchemaProblem> problems;
    const XmlSchemaProblem unreadable{0,
                                      QStringLiteral("A séma nem olvasható: %1").arg(schemaPath)};
    // A missing schema file yields only the unreadable line, without calling the library.
    if (!QFile::exists(schemaPath)) return {unreadable};
    xmlSchemaParserCtxtPtr parser =
        xmlSchemaNewParserCtxt(QFile::encodeName(schemaPath).constData());
    if (!parser) return {unreadable};
    // Schema parse errors go into the same list that validation fills later.
    xmlSchemaSetParserStructuredErrors(parser, collectError, &problems);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    // The parsed schema does not need the parser context, so the context is freed at once.
    xmlSchemaFreeParserCtxt(parser);
    if (!schema) {
        // The unreadable line comes first, followed by whatever the schema parser reported.
        problems.prepend(unreadable);
        return problems;
    }
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(validation, collectError, &problems);
    const int rc = validate(validation);
    xmlSchemaFreeValidCtxt(validation);
    xmlSchemaFree(schema);
    // A non-zero code with nothing reported still gives one line showing that code.
    if (rc != 0 && problems.isEmpty())
        problems.append({0, QStringLiteral("A fájl nem felel meg a sémának (%1).").arg(rc)});
    return problems;
}
}  // namespace

QList<XmlSchemaProblem> schemaProblemsOfFile(const QString& xmlPath, const QString& schemaPath) {
    // Streaming: the file is never held whole in memory.
    return validateWith(schemaPath, [&](xmlSchemaValidCtxtPtr validation) {
        return xmlSchemaValidateFile(validation, QFile::encodeName(xmlPath).constData(), 0);
    });
}

namespace {
// Parses a document held in memory; null with the parser's complaint when it is not well-formed.
xmlDocPtr parseDocument(const QByteArray& xml, XmlSchemaProblem& problem) {
    xmlInitParser();
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        problem = {0, QStringLiteral("Nincs elég memória az XML ellenőrzéséhez.")};
        return nullptr;
    }
    // No network access during parsing, and no printed errors or warnings; large documents are not
    // cut off by the parser's size limits.
    xmlDocPtr doc = xmlCtxtReadMemory(
        context, xml.constData(), int(xml.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc) {
        problem = {0, QStringLiteral("A fájl nem jól formált XML.")};
        // The parser's last error replaces the generic text when it carries a message, along with
        // its line.
        if (const auto* error = xmlCtxtGetLastError(context); error && error->message)
            problem = {error->line, QString::fromUtf8(error->message).trimmed()};
    }
    xmlFreeParserCtxt(context);
    return doc;
}
}  // namespace

QString wellFormedProblem(const QByteArray& xml) {
    XmlSchemaProblem problem;
    xmlDocPtr doc = parseDocument(xml, problem);
    // A parse failure is formatted the same way as schema problems.
    if (!doc) return schemaProblemText({problem});
    xmlFreeDoc(doc);
    return {};
}

QList<XmlSchemaProblem> schemaProblems(const QByteArray& xml, const QString& schemaPath) {
    XmlSchemaProblem problem;
    xmlDocPtr doc = parseDocument(xml, problem);
    if (!doc) return {problem};
    // The document stays owned here and is freed after validation has finished with it.
    const auto problems = validateWith(schemaPath, [doc](xmlSchemaValidCtxtPtr validation) {
        return xmlSchemaValidateDoc(validation, doc);
    });
    xmlFreeDoc(doc);
    return problems;
}

QString schemaProblemText(const QList<XmlSchemaProblem>& problems) {
    QStringList lines;
    for (const XmlSchemaProblem& p : problems)
        lines << (p.line > 0 ? QStringLiteral("%1. sor: %2").arg(p.line).arg(p.text) : p.text);
    return lines.join(QLatin1Char('\n'));
}
