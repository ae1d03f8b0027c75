/*
 * Widens each visible column of a grid to the larger of its header's and its contents' size hints,
 * up to forty average character widths, and never narrows a column.
 */
#include "ui/grid_columns.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

void fitColumnsToContent(QTableView* view) {
    const int cap = view->fontMetrics().averageCharWidth() * 40;
    QHeaderView* header = view->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (view->isColumnHidden(column)) continue;
        const int wanted =
            std::max(header->sectionSizeHint(column),
                     static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column));
        // For example, with a 7-pixel average width the cap is 280: a wanted 350 and a current 100
        // give 280, while a current 300 stays 300.
        const int width = std::max(view->columnWidth(column), std::min(wanted, cap));
        if (width != view->columnWidth(column)) view->setColumnWidth(column, width);
    }
}
