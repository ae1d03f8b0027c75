/*
 * Implements TableEditModel on top of QueryModel: the query's rows plus at most one pending row,
 * held in m_pending. startEdit and startInsert open that state, setData records typed text by
 * column, and data and headerData show that row bold with its typed text and a row marker. cancel
 * ends the change, and restore rebuilds it after a reopen. Nothing is written to the database
 * here: the screen posts m_pending.changes, and reopening the query resets the model, which clears
 * the pending change.
 */
#include "maintenance/table_edit_model.h"

#include <QFont>

#include "data/tdata.h"

TableEditModel::TableEditModel(TableView& table, QList<GridColumn> columns, QObject* parent)
    : QueryModel(*table.query, std::move(columns), parent), m_table(table) {
    // Reopening the table (a commit, a refresh, locking or unlocking) drops the change; the
    // screen settles or takes it first.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_pending = Pending(); });
}

// The key column is "ID_" plus the table name; OSTERMELO gives ID_OSTERMELO.
QString TableEditModel::keyColumn() const {
    return QStringLiteral("ID_") + m_table.table;
}

// Looks up a column by name without regard to case. It returns nullptr when the catalogue list has
// no such column, for example when it could not be read.
const TableColumn* TableEditModel::tableColumn(const QString& name) const {
    for (const TableColumn& c : m_tableColumns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    }
    return nullptr;
}

bool TableEditModel::writable() const {
    // A table counts as writable only when it is not read-only and its query is open.
    return !m_table.readOnly && m_table.query->active();
}

bool TableEditModel::cellEditable(int column) const {
    const TableColumn* c = tableColumn(fieldOf(column));
    return c && c->editable();
}

bool TableEditModel::startEdit(int row) {
    if (!writable() || row < 0 || row >= rowCount()) return false;
    // While a change is pending, asking for its own row again succeeds and any other row fails.
    if (m_pending.state != State::Browse) return m_pending.row == row;
    Query& q = query();
    const int key = q.fieldIndex(keyColumn());
    // The key value is taken here so restore and reopenTables can find the row again after the
    // query is reopened.
    if (key < 0 || row >= q.rowCount()) return false;
    m_pending.state = State::Edit;
    m_pending.row = row;
    m_pending.key = q.valueAt(row, key);
    rowChanged(row);
    return true;
}

bool TableEditModel::startInsert() {
    if (!writable() || m_pending.state != State::Browse) return false;
    // The new row goes after every row of the table, so no later fetch lands behind it.
    query().fetchAll();
    // Taken after fetchAll, so the new row's index equals the number of rows in the table.
    const int row = QueryModel::rowCount();
    beginInsertRows({}, row, row);
    m_pending.state = State::Insert;
    m_pending.row = row;
    endInsertRows();
    return true;
}

void TableEditModel::cancel() {
    // A copy is kept because the row number is still needed after m_pending is reset. The remove
    // signals wrap the reset so the view sees the row count fall by one.
    const Pending was = m_pending;
    if (was.state == State::Insert) {
        beginRemoveRows({}, was.row, was.row);
        m_pending = Pending();
        endRemoveRows();
    } else if (was.state == State::Edit) {
        m_pending = Pending();
        rowChanged(was.row);
    }
}

void TableEditModel::restore(const Pending& pending) {
    if (pending.state == State::Insert) {
        // startInsert and startEdit need the Browse state, so restore works only after a reset.
        // When the edited row cannot be located by its key, the change is dropped without a word.
        if (!startInsert()) return;
    } else if (pending.state == State::Edit) {
        Query& q = query();
        if (!q.locate(keyColumn(), pending.key.asText(), false, false)) return;
        if (!startEdit(q.recNo())) return;
    } else {
        return;
    }
    // The typed text is put back over the freshly opened row, and the affected row is redrawn.
    m_pending.changes = pending.changes;
    rowChanged(m_pending.row);
}

void TableEditModel::rowChanged(int row) {
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

int TableEditModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // One extra row while an insert is pending.
    return QueryModel::rowCount() + (m_pending.state == State::Insert ? 1 : 0);
}

QVariant TableEditModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool pendingRow = m_pending.state != State::Browse && index.row() == m_pending.row;
    if (pendingRow && role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Other roles of the insert row return nothing, since the query has no record behind it.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return m_pending.state == State::Insert && index.row() == m_pending.row
                   ? QVariant()
                   : QueryModel::data(index, role);
    if (pendingRow) {
        const auto typed = m_pending.changes.constFind(fieldOf(index.column()));
        // Typed text comes first. Cells of the new row with nothing typed show empty, and every
        // other cell shows the stored display text, which is also used for the edit role.
        if (typed != m_pending.changes.constEnd()) return typed.value();
        if (m_pending.state == State::Insert) return QString();
    }
    return QueryModel::data(index, Qt::DisplayRole);
}

bool TableEditModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString();
    // In Browse, closing an editor with unchanged text starts no change. Once a row is pending,
    // every commit is recorded, even an unchanged one.
    if (m_pending.state == State::Browse && text == data(index, Qt::EditRole).toString())
        return false;  // opened and left as it was
    // startEdit fails when another row is pending, so the view is told through otherRowPending and
    // the text is not kept.
    if (!startEdit(index.row())) {
        Q_EMIT otherRowPending();
        return false;
    }
    m_pending.changes.insert(fieldOf(index.column()), text);
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags TableEditModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QueryModel::flags(index);
    // The editable flag needs both a writable table and a column the catalogue marks editable.
    if (index.isValid() && writable() && cellEditable(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TableEditModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The row marker of the grid: "*" on a new row, "I" on a row being changed.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole &&
        m_pending.state != State::Browse && section == m_pending.row)
        return m_pending.state == State::Insert ? QStringLiteral("*") : QStringLiteral("I");
    return QueryModel::headerData(section, orientation, role);
}
