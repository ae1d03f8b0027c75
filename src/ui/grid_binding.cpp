#include "ui/grid_binding.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <exception>
#include <functional>
#include <map>
#include <utility>

#include "ui/grid_columns.h"

namespace {
constexpr int contentRowsMeasured = 50;

// GridsFollowLater: how many live, and the views to bring into step when the last ends.
int followLater = 0;
std::map<QTableView*, std::pair<QPointer<QTableView>, std::function<void()>>> lateFollowers;

// Set on a view whose scrolling waits for the event loop.
constexpr const char* scrollQueued = "termaroScrollQueued";

// A walk through the rows (a total, an export) moves the query many times before the event loop
// runs again. The first move scrolls the view as always; the others only move its current row,
// and the view scrolls to where the walk ended once the loop runs: every scroll asks the display
// server where the mouse is, a round trip on X11 for each row.
void followRow(QTableView* view, QueryModel* model, int row) {
    if (row < 0 || row >= model->rowCount()) return;
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && current.row() == row) return;
    const int column = current.isValid() ? current.column() : 0;
    if (!view->property(scrollQueued).toBool()) {
        view->setProperty(scrollQueued, true);
        QTimer::singleShot(0, view, [view] {
            view->setProperty(scrollQueued, false);
            if (view->currentIndex().isValid()) view->scrollTo(view->currentIndex());
        });
        view->setCurrentIndex(model->index(row, column));
        return;
    }
    const bool autoScroll = view->hasAutoScroll();
    view->setAutoScroll(false);
    view->setCurrentIndex(model->index(row, column));
    view->setAutoScroll(autoScroll);
}
}  // namespace

QueryModel* bindGrid(QTableView* view, Query& query, QList<GridColumn> columns) {
    auto* model = new QueryModel(query, columns, view);
    bindGrid(view, model);
    return model;
}

void bindGrid(QTableView* view, QueryModel* model) {
    model->setParent(view);
    view->setModel(model);
    const QList<GridColumn>& columns = model->columns();
    Query& query = model->query();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    // Column widths follow the rows in view: measuring Qt's default 1 000 rows fetches a large
    // result's rows by key for nothing while the grid is still hidden.
    view->verticalHeader()->setResizeContentsPrecision(contentRowsMeasured);
    view->horizontalHeader()->setResizeContentsPrecision(contentRowsMeasured);
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).width > 0) view->setColumnWidth(i, columns.at(i).width);
    }
    Query* q = &query;
    const auto followQuery = [view, model, q](int row) {
        if (followLater > 0) {
            lateFollowers.insert_or_assign(
                view, std::make_pair(QPointer<QTableView>(view),
                                     [view, model, q] { followRow(view, model, q->recNo()); }));
            return;
        }
        followRow(view, model, row);
    };
    QObject::connect(q, &Query::currentChanged, view, followQuery);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view, q, followQuery] {
        followQuery(q->recNo());
        fitColumnsToContent(view);
    });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [q](const QModelIndex& current) {
                         if (current.isValid() && current.row() != q->recNo())
                             q->moveTo(current.row());
                     });
    followQuery(query.recNo());
    fitColumnsToContent(view);
}

GridsFollowLater::GridsFollowLater() {
    ++followLater;
}

GridsFollowLater::~GridsFollowLater() {
    if (--followLater > 0) return;
    auto followers = std::move(lateFollowers);
    lateFollowers.clear();
    for (auto& [view, follower] : followers) {
        if (!follower.first) continue;  // a view closed meanwhile
        try {
            follower.second();
        } catch (const std::exception&) {
            // A row that cannot be read now leaves the view where it was, as a scroll would.
        }
    }
}
