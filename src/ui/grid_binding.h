#pragma once

#include <QList>

#include "data/query_model.h"

class QTableView;

// Keeps a view's current row and its query's current row in step, both ways. The view takes a
// QueryModel over `query`; returns the model.
QueryModel* bindGrid(QTableView* view, Query& query, QList<GridColumn> columns = {});
// The same with a model of the caller's (a subclass of QueryModel); the view takes it.
void bindGrid(QTableView* view, QueryModel* model);

// While one lives, bound views do not follow their query's current row as it moves: a report
// walking a grid's rows would have the grid scroll to each of them (on X11 a round trip to the
// display server for every row). When the last one ends, each such view follows once.
class GridsFollowLater {
public:
    GridsFollowLater();
    ~GridsFollowLater();
    GridsFollowLater(const GridsFollowLater&) = delete;
    GridsFollowLater& operator=(const GridsFollowLater&) = delete;
};
