#pragma once

#include <QSortFilterProxyModel>
#include <string>

namespace pluckor {

// Whether a row's name passes the filter box's text, letter case aside. A
// text with "*" or "?" is a glob that must match the whole name; any other
// text must occur somewhere in it. An empty text passes every name.
bool PassesFilter(const std::string& name, const std::string& filter);

// The sorted rows whose names pass the filter, in their sorted order: what
// the list view shows and its selection model selects in. A row the filter
// hides leaves the selection. Sorting it sorts the rows beneath it.
class RowFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  // Filters `sorted`, which must outlive it.
  RowFilter(QSortFilterProxyModel& sorted, QObject* parent);

  void SetFilter(const std::string& filter);
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QSortFilterProxyModel& sorted_;
  std::string filter_;
};

}  // namespace pluckor
