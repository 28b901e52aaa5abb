/*
 * Sorts the texture list through a proxy that compares the model's cached keys instead of the
 * displayed text, so 9 comes before 10.
 */
#include "ui/row_sorting.h"

#include "ui/texture_list_model.h"

namespace pluckor {

RowSorting::RowSorting(const TextureListModel& rows, QObject* parent) : QSortFilterProxyModel(parent), rows_(rows) {
  // setSourceModel takes a mutable pointer.
  setSourceModel(const_cast<TextureListModel*>(&rows));
}

bool RowSorting::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (left.column() == 0) return rows_.NameKey(left.row()).compare(rows_.NameKey(right.row())) < 0;
  return rows_.Number(left.row(), left.column()) < rows_.Number(right.row(), right.column());
}

}  // namespace pluckor
