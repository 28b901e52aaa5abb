#pragma once

#include <QSortFilterProxyModel>
#include <string>
#include <vector>

namespace pluckor {

class TextureListModel;

// The texture list as the list shows it, and what its selection model
// selects in: sorted by the column clicked last (names naturally, numbers as
// numbers; column -1 is the archive's order, and ties keep it up or down),
// with only the rows whose names pass the filter. A row the filter hides
// leaves the selection.
class ShownRowsModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  // Over `rows`, which must outlive it.
  ShownRowsModel(TextureListModel& rows, QObject* parent);

  void SetFilter(const std::string& filter);
  // Every row of the model, from 0, in the order of the sort, whether the
  // filter shows it or not: the order of the commands that take every row.
  std::vector<int> SortedRows() const;

  // The rows' flags without mapping each index to the rows: the list asks
  // for them twice per row whenever it lays its rows out.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  bool ComesBefore(int column, int left, int right) const;

  const TextureListModel& rows_;
  std::string filter_;
};

}  // namespace pluckor
