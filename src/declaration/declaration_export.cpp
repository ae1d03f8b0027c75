/*
 * Builds, in memory, every file of one monthly declaration for the current buyer, then hands them
 * to an all-or-nothing writer. collect reads the buyer, the per-code payment sums of the period
 * and the producer rows. It merges codes that share a 10-digit tax id into one group. Each group
 * becomes a line-based import file, a path line in the group list and a sheet of the form XML. The
 * form XML is checked against the schema before collect returns, so any refusal throws before
 * writeCollection touches a file.
 */
#include "declaration/declaration_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>

#include "data/errors.h"
#include "data/paths.h"
#include "data/win1250.h"
#include "declaration/form_xml.h"
#include "declaration/line_file.h"
#include "tickets/entry_settings.h"
#include "ui/app.h"
#include "ui/report_request.h"
#include "validation/identifiers.h"

namespace declaration {

// Only a value of exactly "1" under this key selects the purchase-price total; a missing file,
// section or key falls back to the payable amount.
AmountColumn amountColumnFromSettings(App& app) {
    const auto values = settings::readSection(settings::besideProgram(app.run(), settings::form9),
                                              QStringLiteral("Form9"));
    const auto it = values.find(QStringLiteral("edit15visible"));
    return it != values.end() && it->second == QStringLiteral("1") ? AmountColumn::PurchaseTotal
                                                                   : AmountColumn::Payable;
}

QString amountSum(AmountColumn column) {
    return column == AmountColumn::PurchaseTotal ? QStringLiteral("SUM(f_sumvar)")
                                                 : QStringLiteral("SUM(f_muvktg)");
}

// Takes the month from characters 5–6 of "yyyy.mm.dd": "C:/work" and "2024.08.01" give
// "C:/work/08/".
QString monthFolder(const QString& workFolder, const QString& periodFrom) {
    return QDir(workFolder).filePath(periodFrom.mid(5, 2)) + QLatin1Char('/');
}

// Picks the digits by position, so "2024.08.31" gives "20240831"; any non-empty input must already
// have that shape.
QString compactDate(const QString& date) {
    if (date.isEmpty()) return {};
    return date.mid(0, 4) + date.mid(5, 2) + date.mid(8, 2);
}

namespace {
// A sum of ticket amounts, kept exact while the column is a decimal and rounded once at the end.
class AmountSum {
public:
    // Null values add nothing to either sum. Any value that is neither decimal nor integer
    // switches the result to the double sum for good, while the exact sum keeps running.
    void add(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::Null:
                return;
            case Value::Kind::Decimal:
                m_scaled += rescaled(v.scaled(), v.scale());
                break;
            case Value::Kind::Integer:
                m_scaled += rescaled(v.asInteger(), 0);
                break;
            default:
                m_exact = false;
        }
        m_real += v.asDouble();
    }
    // Example: decimals 12.34 (scale 2) and 0.5 (scale 1) become 123400 and 5000, so the exact sum
    // is 128400 at scale 4.
    QString text() const { return m_exact ? amountText(m_scaled, scale) : amountText(m_real); }

private:
    static constexpr int scale = 4;
    // Moves a scaled integer to four decimals: 1234 at scale 2 becomes 123400, and 1234567 at
    // scale 6 becomes 123, dropping the extra digits.
    static std::int64_t rescaled(std::int64_t value, int from) {
        for (int i = from; i < scale; ++i) value *= 10;
        for (int i = scale; i < from; ++i) value /= 10;
        return value;
    }
    std::int64_t m_scaled = 0;
    double m_real = 0;
    bool m_exact = true;
};

// The producer columns the files carry.
const char* const producerColumns[] = {"O_KOD",      "O_NEV",     "O_ADOAZON", "O_NEME",
                                       "O_IGSZAM1",  "O_CSGAZD1", "O_SZULNEV", "O_ANYJA",
                                       "O_SZULHELY", "O_SZIDO",   "O_ADOSZAM", "O_FELIR"};

using Row = std::map<QString, QString>;  // column → text

// The data of one tax id's import file; amount adds up the sums of every code carrying that tax
// id.
struct ProducerGroup {
    Row producer;  // the lowest code's row
    AmountSum amount;
};

const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));

// Shared by the sums query and the producer subquery, so both read the same tickets: f_fizkelt
// within the period and f_akod equal to the buyer code.
QString periodCondition() {
    return QStringLiteral("WHERE (f_fizkelt >= :p1 AND f_fizkelt <= :p2) AND (f_akod = :p3)");
}

// Binds the three placeholders of periodCondition; each query built on it must call this after its
// SQL is complete and before open.
void bindPeriod(Query& q, App& app, const QString& from, const QString& to) {
    q.bindDate(QStringLiteral("p1"), from);
    q.bindDate(QStringLiteral("p2"), to);
    q.bindText(QStringLiteral("p3"), app.run().buyerCode);
}

// Lines of one import file; `who` names the producer in an encoding refusal.
class FileBuilder {
public:
    explicit FileBuilder(QString who) : m_who(std::move(who)) {}
    // field names the database column in the refusal when the key is a form code; without it the
    // key itself is shown. The first character importText cannot write throws, so no partial value
    // is added.
    void add(const char* key, const QString& value, const char* field = nullptr) {
        QChar bad;
        const auto bytes = importText(value, &bad);
        if (!bytes)
            throw AppError(
                QStringLiteral("%1 %2 adata olyan karaktert tartalmaz (%3), amely nem írható "
                               "az import fájlba. Kérem javítsa!")
                    .arg(m_who, QString::fromLatin1(field ? field : key), win1250::shownChar(bad)));
        m_file.add(*importText(QString::fromUtf8(key)), *bytes);
    }
    const LineFile& file() const { return m_file; }

private:
    QString m_who;
    LineFile m_file;
};

// Writes the lines in a fixed order: the $ header lines, the three buyer lines, then the producer
// lines. The buyer lines use their own builder, so an unwritable character there is reported as
// the buyer's, not the producer's.
LineFile importFile(const QString& form, const Row& buyer, const Row& p, const QString& amount,
                    const QString& from, const QString& to) {
    // A column missing from the row reads as empty text, so its line is still written, with no
    // value.
    const auto v = [](const Row& row, const char* column) {
        const auto it = row.find(QString::fromLatin1(column));
        return it == row.end() ? QString() : it->second;
    };
    FileBuilder b(
        QStringLiteral("A(z) %1 kódú őstermelő (%2)").arg(v(p, "O_KOD"), v(p, "O_NEV").trimmed()));
    b.add("$ny_azon", form);
    b.add("$sorok_száma", QStringLiteral("26"));
    b.add("$d_lapok_száma", QStringLiteral("0"));
    b.add("$info", v(p, "O_KOD") + u'_' + v(p, "O_NEV") + u'_' + v(p, "O_ADOAZON"), "O_NEV");
    FileBuilder buyerLines(QStringLiteral("Az átvevő"));
    buyerLines.add("13841", v(buyer, "V_ADOSZAM"), "V_ADOSZAM");
    buyerLines.add("13842", v(buyer, "V_ADOAZON"), "V_ADOAZON");
    buyerLines.add("13843", v(buyer, "V_NEVE"), "V_NEVE");
    LineFile file = b.file();
    file.lines += buyerLines.file().lines;
    FileBuilder rest(
        QStringLiteral("A(z) %1 kódú őstermelő (%2)").arg(v(p, "O_KOD"), v(p, "O_NEV").trimmed()));
    // These three codes are written with no value.
    rest.add("17428", {});
    rest.add("17429", {});
    rest.add("17430", {});
    rest.add("13844", v(p, "O_ADOAZON"), "O_ADOAZON");
    rest.add("13845", v(p, "O_NEME"), "O_NEME");
    rest.add("13846", QStringLiteral("HU"));
    rest.add("13848", v(p, "O_IGSZAM1"), "O_IGSZAM1");
    const QString farm = v(p, "O_CSGAZD1").trimmed();
    // Only a 13-character farm id is written, without its fifth character: "ABCD-EFGHIJKL" becomes
    // "ABCDEFGHIJKL". Any other length leaves the line out.
    if (farm.size() == 13) rest.add("13849", farm.left(4) + farm.mid(5), "O_CSGAZD1");
    // Each name is split by ujnev into family and given parts, written as separate lines; a
    // refusal names the source column.
    const NameParts name = ujnev(v(p, "O_NEV").trimmed());
    rest.add("14807", name.family, "O_NEV");
    rest.add("14808", name.given, "O_NEV");
    const NameParts birthName = ujnev(v(p, "O_SZULNEV").trimmed());
    rest.add("17052", birthName.family, "O_SZULNEV");
    rest.add("17053", birthName.given, "O_SZULNEV");
    const NameParts mother = ujnev(v(p, "O_ANYJA").trimmed());
    rest.add("17054", mother.family, "O_ANYJA");
    rest.add("17055", mother.given, "O_ANYJA");
    rest.add("13854", v(p, "O_SZULHELY"), "O_SZULHELY");
    // Dates go out as "yyyymmdd"; an empty birth date stays empty.
    rest.add("13855", compactDate(v(p, "O_SZIDO")), "O_SZIDO");
    rest.add("16697", compactDate(from));
    rest.add("16698", compactDate(to));
    // amount is the group's AmountSum text, already summed over all codes of the tax id.
    rest.add("24804", amount);
    rest.add("24805", QStringLiteral("1"));
    rest.add("13847", v(p, "O_ADOSZAM"), "O_ADOSZAM");
    rest.add("25106", v(p, "O_FELIR"), "O_FELIR");
    file.lines += rest.file().lines;
    return file;
}

Row currentRow(Query& q, const QStringList& columns) {
    Row row;
    for (const QString& c : columns) row[c] = q.text(c);
    return row;
}
}  // namespace

// The order matters: the sums are fetched in full before the loop walks them, and byCode is filled
// before grouping because each sum looks up its code there.
Collection collect(App& app, const QString& from, const QString& to, AmountColumn column) {
    TData& data = app.data();
    Collection result;
    result.folder = monthFolder(app.workFolder(), from);
    // "2024.08.01" gives "202408".
    result.yearMonth = from.left(4) + from.mid(5, 2);

    openCurrentBuyer(app);
    const Row buyer = currentRow(
        data.query("ZQ60"),
        {QStringLiteral("V_ADOSZAM"), QStringLiteral("V_ADOAZON"), QStringLiteral("V_NEVE")});

    Query& sums = data.query("ZQ20");
    sums.close();
    sums.clearSql();
    // One row per producer code with its summed amount, ordered by code; this order decides which
    // code of a tax id comes first.
    sums.addSql(QStringLiteral("SELECT f_ostermkod, ") + amountSum(column) +
                QStringLiteral(" AS kifizetett FROM fjFej"));
    sums.addSql(periodCondition());
    sums.addSql(QStringLiteral("GROUP BY f_ostermkod ORDER BY f_ostermkod"));
    bindPeriod(sums, app, from, to);
    sums.open();
    sums.fetchAll();

    // The producers of the period in one read; the first row of a code counts.
    Query& producers = data.query("ZQ21");
    producers.close();
    producers.clearSql();
    QStringList columns;
    for (const char* c : producerColumns) columns << QString::fromLatin1(c);
    producers.addSql(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
    // Only producers with a payment in the period are read. The join keeps every ostermelo row of
    // such a code, hence the first-row rule below.
    producers.addSql(QStringLiteral("FROM (SELECT DISTINCT f_ostermkod FROM fjfej ") +
                     periodCondition() + QStringLiteral(") paid"));
    producers.addSql(QStringLiteral("JOIN ostermelo ON o_kod = paid.f_ostermkod"));
    producers.addSql(QStringLiteral("ORDER BY o_kod, id_ostermelo"));
    bindPeriod(producers, app, from, to);
    producers.open();
    std::map<QString, Row> byCode;
    for (producers.first(); !producers.eof(); producers.next()) {
        const QString code = producers.text(QStringLiteral("O_KOD"));
        // Rows arrive ordered by o_kod, then id_ostermelo, so the kept row is the one with the
        // lowest id_ostermelo.
        if (!byCode.count(code)) byCode[code] = currentRow(producers, columns);
    }

    // One group per tax id, in the order of its lowest code.
    AmountSum total;
    std::map<QString, ProducerGroup> groups;
    QStringList taxIdOrder;
    for (sums.first(); !sums.eof(); sums.next()) {
        const Value amount = sums.value(QStringLiteral("kifizetett"));
        // The total takes every code's sum, including codes skipped below, so it can exceed what
        // the files declare.
        total.add(amount);
        const QString code = sums.text(QStringLiteral("f_ostermkod"));
        const auto producer = byCode.find(code);
        const QString taxId = producer == byCode.end() ? QString() : producer->second["O_ADOAZON"];
        // A code with no producer row gets an empty tax id, which fails the match and is skipped
        // like a malformed tax id.
        if (!tenDigits.match(taxId).hasMatch()) {
            result.skippedCodes << code;
            continue;
        }
        // Example: codes 001 (tax id A), 002 (B) and 003 (A) give groups A and B in that order; A
        // holds the sums of 001 and 003 and the row of 001.
        auto [group, added] = groups.try_emplace(taxId);
        if (added) {
            group->second.producer = producer->second;
            taxIdOrder << taxId;
        }
        group->second.amount.add(amount);
    }
    result.total = total.text();
    // Rewinds ZQ20 so the screen's grid starts at its first row.
    sums.first();

    // The form id follows the period's year.
    const QString form = formId(QDate::fromString(from, QStringLiteral("yyyy.MM.dd")));
    const QString& yearMonth = result.yearMonth;
    QByteArray list;
    QList<FormSheet> sheets;
    sheets.reserve(taxIdOrder.size());
    for (const QString& taxId : taxIdOrder) {
        const ProducerGroup& g = groups.at(taxId);
        const QString path = QDir(result.folder).filePath(importFileName(form, yearMonth, taxId));
        const LineFile file = importFile(form, buyer, g.producer, g.amount.text(), from, to);
        result.files << OutputFile{path, file.bytes()};
        sheets << FormSheet{g.producer.at(QStringLiteral("O_KOD")),
                            g.producer.at(QStringLiteral("O_NEV")), taxId, file};
        // Each list line is the file's native path in the import encoding, ended by CRLF; a path
        // that cannot be encoded stops the whole collection.
        const auto line = importText(QDir::toNativeSeparators(path));
        if (!line)
            throw AppError(QStringLiteral("A mappa neve nem írható a csoportos import listába: %1")
                               .arg(QDir::toNativeSeparators(path)));
        list += *line + "\r\n";
    }
    // The group list is produced even when no producer has a file; it then has no lines.
    result.groupList = {
        QDir(result.folder).filePath(groupListName(compactDate(from), compactDate(to))), list};

    // The same month as the form XML the online form filling imports; a month without payments
    // has no sheet to file.
    if (!sheets.isEmpty()) {
        const FormFiler filer{buyer.at(QStringLiteral("V_NEVE")),
                              buyer.at(QStringLiteral("V_ADOSZAM")),
                              buyer.at(QStringLiteral("V_ADOAZON"))};
        const FormXml xml = formXml(form, filer, sheets, compactDate(from), compactDate(to));
        // The check runs inside collect, before any file is written, so a schema refusal writes
        // nothing.
        const QString problem =
            formXmlProblem(filer, sheets, xml, sharedFilePath(app.workFolder(), formSchemaFile));
        if (!problem.isEmpty()) throw AppError(problem);
        result.formXml = {QDir(result.folder).filePath(formXmlName(form, yearMonth, filer)),
                          xml.bytes};
    }
    return result;
}

// The group list is always written; the form XML only when collect gave it a path.
void writeCollection(const Collection& collection,
                     const std::function<void(int written, int total)>& progress) {
    QList<OutputFile> files = collection.files;
    files << collection.groupList;
    if (!collection.formXml.path.isEmpty()) files << collection.formXml;
    replaceExportFiles(collection.folder, collection.yearMonth, files, progress);
}

}  // namespace declaration
