#pragma once

#include <QSortFilterProxyModel>

namespace pluckor {

class TextureListModel;

// The texture list in the order of the column clicked last: names
// naturally, numbers as numbers, and column -1 the archive's order. Ties
// keep the archive's order, up or down. It hides no row, so the commands
// that take every row read them here in the order the list shows.
class RowSorting : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  RowSorting(const TextureListModel& rows, QObject* parent);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  const TextureListModel& rows_;
};

}  // namespace pluckor
