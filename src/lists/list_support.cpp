/*
 * Shared helpers for the list screens and their reports. They compare group keys and add up
 * columns the way the database's GROUP BY and SUM do, read a statement's whole result as packed
 * rows, and offer the payment or purchase date choice. They also provide report user datasets that
 * last for one request and a select list trimmed to the columns a template prints. SortedGroups
 * walks one result sorted by key and hands each key's rows to a query as its whole result.
 * ReadRows and SortedGroups both keep rows packed as Cursor packs them and read single columns
 * with Cursor::unpack.
 */
#include "lists/list_support.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <cmath>

#include "data/errors.h"
#include "data/query.h"
#include "report/report_data.h"
#include "report/report_template.h"
#include "ui/list_screen.h"

namespace {

// Group keys as the database's GROUP BY sees them: a text's trailing blanks do not count.
QString groupText(const Value& key) {
    // Only trailing ' ' characters are dropped: "Búza  " and "Búza" are one group, while leading
    // blanks or trailing tabs still count.
    QString text = key.asText();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ') --end;
    text.truncate(end);
    return text;
}

}  // namespace

bool sameGroup(const Value& a, const Value& b) {
    // NULL only matches NULL, so NULL and an empty text are two groups.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer)
        return a.asInteger() == b.asInteger();  // row IDs, compared per row without texts
    return groupText(a) == groupText(b);
}

std::map<QString, Value> periodParams(const PeriodFields& period, const QString& buyerCode) {
    return {{QStringLiteral("p1"), Value::date(period.from())},
            {QStringLiteral("p2"), Value::date(period.to())},
            {QStringLiteral("p3"), Value::text(buyerCode)}};
}

void ColumnSum::add(const Value& v) {
    if (v.isNull()) return;
    // The first non-NULL value decides: if it is a decimal, its scale becomes the sum's scale;
    // otherwise the sum adds doubles from the start.
    if (m_count++ == 0 && v.kind() == Value::Kind::Decimal) m_scale = v.scale();
    // Values of that one scale add as scaled integers: 12.50 and 3.25 at scale 2 add as 1250 + 325
    // = 1575, which reads back as 15.75 exactly.
    if (m_scale >= 0 && v.kind() == Value::Kind::Decimal && v.scale() == m_scale) {
        m_scaled += v.scaled();
        return;
    }
    // The first value of another kind or scale turns the exact sum into a double for good. For
    // example, 1575 at scale 2 becomes 15.75, and adding a real 1.5 gives 17.25.
    if (m_scale >= 0) {  // not one exact column after all
        m_real = static_cast<double>(m_scaled) / std::pow(10.0, m_scale);
        m_scale = -1;
    }
    m_real += v.asDouble();
}

Value ColumnSum::value() const {
    // m_count counts non-NULL values only, so a column of NULLs, like no rows, sums to NULL.
    if (m_count == 0) return {};
    return m_scale >= 0 ? Value::decimal(m_scaled, m_scale) : Value::real(m_real);
}

// The first case-insensitive match wins. The AppError names the missing field.
int fieldIndex(const QStringList& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    throw AppError(QStringLiteral("A(z) '%1' mező nem található.").arg(name));
}

ReadRows readRows(Database& db, const QString& sql, const std::map<QString, Value>& params) {
    // Named parameters become positional ones, with values taken from params by name.
    const ParsedSql parsed = parseNamedParameters(sql);
    const std::unique_ptr<Cursor> cursor = db.open(parsed.sql, positionalValues(parsed, params));
    ReadRows read;
    read.fields = cursor->fieldNames();
    read.types = cursor->fieldTypes();
    QByteArray row;
    while (cursor->fetch(row)) read.rows.push_back(row);
    return read;
}

DateChoice::DateChoice(QWidget* parent, QBoxLayout* layout) : QObject(parent) {
    auto* box = new QGroupBox(QStringLiteral("Dátum ?"), parent);
    auto* row = new QHBoxLayout(box);
    m_payment = new QRadioButton(QStringLiteral("Fizetési dátum"), box);
    m_purchase = new QRadioButton(QStringLiteral("Felvásárlási dátum"), box);
    auto* group = new QButtonGroup(box);
    group->addButton(m_payment);
    group->addButton(m_purchase);
    // Payment date is the default. Only m_purchase's toggled signal is connected, and the two
    // buttons are exclusive, so each switch emits changed once.
    m_payment->setChecked(true);
    row->addWidget(m_payment);
    row->addWidget(m_purchase);
    row->addStretch();
    layout->addWidget(box);
    connect(m_purchase, &QRadioButton::toggled, this, [this] { Q_EMIT changed(); });
}

bool DateChoice::purchaseDate() const {
    return m_purchase->isChecked();
}

QString DateChoice::column() const {
    return purchaseDate() ? QStringLiteral("f_felvkelt") : QStringLiteral("f_fizkelt");
}

QString DateChoice::printed() const {
    return purchaseDate() ? QStringLiteral("Felvásárlási ") : QStringLiteral("Fizetési ");
}

ScopedUserDatasets::~ScopedUserDatasets() {
    // Erases every name set through this object when the request's scope ends.
    for (const QString& name : m_names) m_data.userDatasets().erase(name);
}

void ScopedUserDatasets::set(const QString& name, UserDataset routines) {
    // Setting a name again replaces its routines.
    m_data.userDatasets()[name] = std::move(routines);
    m_names << name;
}

Value keyParam(const Value& key) {
    // A non-NULL key is passed as text whatever its kind.
    return key.isNull() ? Value() : Value::text(key.asText());
}

UserDataset queryRoutines(Query& query) {
    // The routines hold the query by reference, so it must outlive them. An inactive query reads
    // as at its end, so the report sees no rows.
    return {[&query] {
                if (query.active()) query.first();
            },
            [&query] {
                if (query.active()) query.next();
            },
            [&query] { return !query.active() || query.eof(); }};
}

QString printedColumns(Database& db, const QString& templatePath, const QString& dataset,
                       const QString& from, const QStringList& keys) {
    QStringList printed;
    try {
        printed = referencedFields(loadReportTemplate(templatePath), dataset);
    } catch (const ReportError&) {
        // When the template cannot be loaded or read, the full select list is used.
        return QStringLiteral("*");
    }
    // The columns the joined tables offer, as the database describes SELECT * over `from`. Printed
    // or key names that no table has are dropped.
    const QStringList available =
        db.describe(parseNamedParameters(QStringLiteral("SELECT * ") + from).sql).fieldNames;
    QStringList columns;
    for (const QString& name : available) {
        // Keeps the described order and names each column once. With printed {o_nev, s_vetelar}
        // and keys {o_nev, f_akod}, each of the three appears once, in the database's order.
        if ((printed.contains(name, Qt::CaseInsensitive) ||
             keys.contains(name, Qt::CaseInsensitive)) &&
            !columns.contains(name, Qt::CaseInsensitive)) {
            columns << name;
        }
    }
    return columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", "));
}

SortedGroups::SortedGroups(Database& db, const QString& sql, const std::map<QString, Value>& params,
                           const QString& keyColumn) {
    const ParsedSql parsed = parseNamedParameters(sql);
    m_cursor = db.open(parsed.sql, positionalValues(parsed, params));
    m_fields = m_cursor->fieldNames();
    m_types = m_cursor->fieldTypes();
    // An unknown key column throws here, before any row is read. m_hasNext primes the one-row
    // lookahead that take relies on.
    m_keyColumn = fieldIndex(m_fields, keyColumn);
    m_hasNext = fetch();
}

SortedGroups::SortedGroups(std::shared_ptr<const ReadRows> rows, const QString& keyColumn)
    : m_read(std::move(rows)) {
    m_fields = m_read->fields;
    m_types = m_read->types;
    m_keyColumn = fieldIndex(m_fields, keyColumn);
    m_hasNext = fetch();
}

SortedGroups::~SortedGroups() = default;

bool SortedGroups::fetch() {
    // Reads from the cursor when there is one, otherwise the next of the shared rows.
    if (m_cursor) return m_cursor->fetch(m_next);
    if (m_readNext >= m_read->rows.size()) return false;
    m_next = m_read->rows[m_readNext++];
    return true;
}

void SortedGroups::take(const Value& key, Query& query,
                        const std::function<void(const QByteArray&)>& seen) {
    std::vector<QByteArray> rows;
    // Stops at the first row with another key and keeps it in m_next for the next call. Keys must
    // be asked for in the result's sort order. With rows keyed A, A, B: take(A) gives two rows,
    // take(C) gives none and skips nothing, and take(B) gives one.
    while (m_hasNext && sameGroup(Cursor::unpack(m_next, m_keyColumn), key)) {
        if (seen) seen(m_next);
        rows.push_back(m_next);
        m_hasNext = fetch();
    }
    // The query is opened even on no rows, so a group without rows shows as empty rather than as
    // the previous group's rows.
    query.openRows(m_fields, m_types, std::move(rows));
}
