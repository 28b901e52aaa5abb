#include "ui/row_filter.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>

namespace pluckor {

bool PassesFilter(const std::string& name, const std::string& filter) {
  if (filter.find_first_of("*?") != std::string::npos) return fnmatch(filter.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  const auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(name.begin(), name.end(), filter.begin(), filter.end(), sameLetter) != name.end();
}

RowFilter::RowFilter(QSortFilterProxyModel& sorted, QObject* parent) : QSortFilterProxyModel(parent), sorted_(sorted) {
  // Never sorted itself, it keeps the sorted model's order.
  setSourceModel(&sorted);
}

void RowFilter::SetFilter(const std::string& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  invalidateRowsFilter();
}

void RowFilter::sort(int column, Qt::SortOrder order) { sorted_.sort(column, order); }

bool RowFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (filter_.empty()) return true;
  return PassesFilter(sourceModel()->index(sourceRow, 0, sourceParent).data().toString().toLatin1().toStdString(),
                      filter_);
}

}  // namespace pluckor
