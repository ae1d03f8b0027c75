#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Checks XML files the program hands to the tax authority against the authority's published
// schema (libxml2), before the file reaches its real name.
struct XmlSchemaProblem {
    int line = 0;  // 0: the schema itself, or no line known
    QString text;
};

// The first problems (at most ten) of a document against a schema; empty when it is valid. A
// schema that cannot be read is one problem of line 0 naming it.
QList<XmlSchemaProblem> schemaProblemsOfFile(const QString& xmlPath, const QString& schemaPath);
QList<XmlSchemaProblem> schemaProblems(const QByteArray& xml, const QString& schemaPath);

// Whether a document is well-formed XML: "" or the parser's first complaint with its line.
QString wellFormedProblem(const QByteArray& xml);

// Problems as the user reads them: "N. sor: text", one a line.
QString schemaProblemText(const QList<XmlSchemaProblem>& problems);
