/*
 * Adapts a pool Query to a Qt table model. The model keeps its own row count and a map from view
 * columns to query field indexes, and rebuilds both whenever the query emits reset. When the query
 * appends rows, the count grows through beginInsertRows. When a scrolling view asks for more,
 * fetchMore pulls 256 rows from the query. Cell values are read from the query each time the view
 * asks, so the referenced query must outlive the model.
 */
#include "data/query_model.h"

#include <exception>

QueryModel::QueryModel(Query& query, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(std::move(columns)) {
    connect(&m_query, &Query::reset, this, &QueryModel::resetFromQuery);
    connect(&m_query, &Query::rowsFetched, this, &QueryModel::appendRows);
    // Reads the query's present state, since a query opened before the model was built emits no
    // reset for it.
    resetFromQuery();
}

void QueryModel::resetFromQuery() {
    beginResetModel();
    m_rows = m_query.rowCount();
    m_queryColumns.clear();
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_query.fieldCount(); ++i) m_queryColumns << i;
    } else {
        // A grid column naming a field the result lacks maps to -1, and data() then shows an empty
        // cell for it.
        for (const GridColumn& c : m_columns) m_queryColumns << m_query.fieldIndex(c.field);
    }
    endResetModel();
}

void QueryModel::appendRows(int first, int last) {
    // Ranges already counted are skipped and only the new tail is inserted: with m_rows 256, rows
    // 0..255 insert nothing, while rows 200..511 insert 256..511.
    if (last < m_rows) return;
    beginInsertRows({}, m_rows, last);
    m_rows = last + 1;
    endInsertRows();
}

QString QueryModel::fieldOf(int column) const {
    if (!m_columns.isEmpty())
        return column >= 0 && column < m_columns.size() ? m_columns.at(column).field : QString();
    return column >= 0 && column < m_query.fieldCount() ? m_query.fieldName(column) : QString();
}

int QueryModel::queryColumn(int column) const {
    return column >= 0 && column < m_queryColumns.size() ? m_queryColumns.at(column) : -1;
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Without grid columns the count follows the mapping built at the last reset rather than the
    // live field count, so it stays in step with the rows counted then.
    return m_columns.isEmpty() ? static_cast<int>(m_queryColumns.size())
                               : static_cast<int>(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    // Rows the query has fetched but no signal has counted yet stay invisible until appendRows or
    // a reset admits them.
    if (!index.isValid() || index.row() >= m_rows) return {};
    const int column = queryColumn(index.column());
    if (column < 0 || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)) return {};
    // A keyed result fetches rows by key while painting: a failure shows an empty cell.
    Value value;
    try {
        value = m_query.valueAt(index.row(), column);
    } catch (const std::exception&) {
        return {};
    }
    if (role == Qt::DisplayRole) return value.asText();
    if (role == Qt::TextAlignmentRole) {
        const Value::Kind k = value.kind();
        // Integer, decimal and double values align right; text, dates, timestamps and NULL align
        // left.
        const bool number =
            k == Value::Kind::Integer || k == Value::Kind::Decimal || k == Value::Kind::Double;
        return QVariant::fromValue<int>(Qt::AlignVCenter |
                                        (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (!m_columns.isEmpty())
        return section < m_columns.size() ? m_columns.at(section).title : QVariant();
    return section < m_query.fieldCount() ? m_query.fieldName(section) : QVariant();
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_query.canFetchMore();
}

void QueryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    const int before = m_query.rowCount();
    // The query signals rowsFetched for the rows it appends here, and appendRows counts them.
    m_query.fetchMore(256);
    // The first chunk after open arrives without a signal of its own.
    if (before == 0 && m_query.rowCount() > 0) appendRows(0, m_query.rowCount() - 1);
}
