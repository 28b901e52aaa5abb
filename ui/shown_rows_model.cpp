#include "ui/shown_rows_model.h"

#include <algorithm>
#include <numeric>

#include "ui/row_filter.h"
#include "ui/texture_list_model.h"

namespace pluckor {

ShownRowsModel::ShownRowsModel(TextureListModel& rows, QObject* parent) : QSortFilterProxyModel(parent), rows_(rows) {
  setSourceModel(&rows);
}

void ShownRowsModel::SetFilter(const std::string& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  // Runs the row filter again and leaves the sort as it is.
  invalidateRowsFilter();
}

bool ShownRowsModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return filter_.empty() || PassesFilter(rows_.Row(sourceRow).text, filter_);
}

Qt::ItemFlags ShownRowsModel::flags(const QModelIndex& index) const {
  // Only this model's own indices are rows: one of another model maps to none.
  return index.isValid() && index.model() == this ? TextureListModel::kRowFlags : Qt::NoItemFlags;
}

bool ShownRowsModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return ComesBefore(left.column(), left.row(), right.row());
}

bool ShownRowsModel::ComesBefore(int column, int left, int right) const {
  if (column == 0) return rows_.NameKey(left).compare(rows_.NameKey(right)) < 0;
  return rows_.Number(left, column) < rows_.Number(right, column);
}

std::vector<int> ShownRowsModel::SortedRows() const {
  std::vector<int> order(static_cast<std::size_t>(rows_.RowCount()));
  // With no row hidden, the proxy's mapping already holds the whole order.
  if (rowCount() == rows_.RowCount()) {
    for (int line = 0; line < rowCount(); ++line) {
      order[static_cast<std::size_t>(line)] = mapToSource(index(line, 0)).row();
    }
    return order;
  }
  // The filter hides rows, which the proxy then does not order: sorted as
  // the proxy sorts, stable, and the other way round for a descending sort.
  std::iota(order.begin(), order.end(), 0);
  const int column = sortColumn();
  if (column < 0) return order;
  if (sortOrder() == Qt::AscendingOrder) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ComesBefore(column, a, b); });
  } else {
    // Swapping the arguments, not reversing the result, keeps ties in archive order: values 5, 7,
    // 5 give rows 1, 0, 2, where a reversal would give 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ComesBefore(column, b, a); });
  }
  return order;
}

}  // namespace pluckor
