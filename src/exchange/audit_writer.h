#pragma once

// The audit XML file's text: its lines as UTF-8 bytes, and one staged document as its <szamla>
// element with the lines' rate groups and totals.
#include <QByteArray>
#include <QString>
#include <map>
#include <string>
#include <string_view>

#include "data/value.h"
#include "data/win1250.h"
#include "exchange/audit_document.h"
#include "exchange/xml_escape.h"

namespace audit {

// The file's root element with its namespaces.
inline constexpr const char* rootLine =
    "<szamlak xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns=\"http://schemas.nav.gov.hu/2013/szamla\">";

// The file's lines: indentation, the text, CR LF, gathered as UTF-8 bytes (a year holds
// millions of elements; building them as strings first doubled the export's time, and
// QByteArray's small appends cost more than std::string's).
class Lines {
public:
    void add(int indent, const QString& text) {
        Q_ASSERT(indent <= 8);
        m_bytes.append(spaces, static_cast<size_t>(indent));
        if (text.isEmpty() && indent == 0) {
            m_bytes += ' ';
        } else {
            const QByteArray utf8 = text.toUtf8();
            m_bytes.append(utf8.constData(), static_cast<size_t>(utf8.size()));
        }
        m_bytes += "\r\n";
    }
    // The document being written, named when one of its values cannot stand in XML.
    void setDocument(const QString& number) { m_document = number; }
    void element(int indent, const char* tag, const QString& value) {
        Q_ASSERT(indent <= 8);
        if (const auto bad = firstXmlForbidden(value))
            refuse(inDocument(QStringLiteral("XML-ben nem megengedett karakter (%1)")
                                  .arg(win1250::shownChar(*bad)),
                              m_document,
                              QStringLiteral(" bizonylat %1 adatában!").arg(QLatin1String(tag))));
        const std::string_view name(tag);
        m_bytes.append(spaces, static_cast<size_t>(indent));
        m_bytes += '<';
        m_bytes += name;
        m_bytes += '>';
        appendXmlEscaped(m_bytes, value);
        m_bytes += "</";
        m_bytes += name;
        m_bytes += ">\r\n";
    }
    void optional(int indent, const char* tag, const QString& value) {
        if (!value.isEmpty()) element(indent, tag, value);
    }
    QByteArray take() {
        QByteArray bytes(m_bytes.data(), static_cast<qsizetype>(m_bytes.size()));
        m_bytes.clear();  // keeps its capacity for the next documents
        return bytes;
    }

private:
    static constexpr const char* spaces = "        ";  // the deepest indentation is 8
    std::string m_bytes;
    QString m_document;
};

// The lines of one rate, summed for the document's totals.
struct RateGroup {
    double net = 0;
    double tax = 0;
    double gross = 0;
    Value rate;
};

// One staged document with its lines as the <szamla> element: header(), line() for each of its
// lines in order, finish(). Refuses (`Refusal`) a document the schema would not take.
class InvoiceWriter {
public:
    InvoiceWriter(Lines& out, bool optionalBlock) : m_out(out), m_optional(optionalBlock) {}

    void header(const Row& r);
    void line(const Row& l);
    void finish(const Row& r);

private:
    void deduction(const char* name, const Value& value);

    Lines& m_out;
    bool m_optional;
    QString m_number;
    std::map<double, RateGroup> m_groups;
    int m_lines = 0;
};

}  // namespace audit
