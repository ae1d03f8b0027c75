#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "data/query.h"

// One grid column: the query field it shows and its title.
struct GridColumn {
    QString field;
    QString title;
    int width = 0;  // pixels; 0: default
};

// A table model over a pool query: rows arrive in chunks as the view scrolls.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // No columns: every field of the result, titled by its name.
    QueryModel(Query& query, QList<GridColumn> columns = {}, QObject* parent = nullptr);

    Query& query() { return m_query; }
    const QList<GridColumn>& columns() const { return m_columns; }
    // The query field behind a view column.
    QString fieldOf(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void resetFromQuery();
    void appendRows(int first, int last);
    int queryColumn(int column) const;

    Query& m_query;
    QList<GridColumn> m_columns;
    QList<int> m_queryColumns;  // view column -> query field index, refreshed on reset
    int m_rows = 0;
};
