#include "app/gui/list_columns.h"

#include <algorithm>
#include <cmath>

#include <QHeaderView>
#include <QTableView>

#include "app/gui/lock_list_model.h"

namespace {

// The average character width of 8-point Verdana on a 96-dpi screen, in pixels.
const double VERDANA_AVERAGE_CHAR_WIDTH = 6.0;

} // namespace

void FitLockColumns(QTableView& view)
{
    QHeaderView& header = *view.horizontalHeader();
    header.ensurePolished();
    const double scale = view.fontMetrics().averageCharWidth() / VERDANA_AVERAGE_CHAR_WIDTH;
    for (int column = 0; column < LOCK_COLUMN_COUNT; ++column) {
        const int scaled = static_cast<int>(std::lround(LOCK_COLUMN_WIDTHS[column] * scale));
        view.setColumnWidth(column, std::max(scaled, header.sectionSizeHint(column)));
    }
}
