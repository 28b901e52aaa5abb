/*
 * Gives commands the window's rows as a list numbered from 1 in sort order, and turns the view's
 * selection into such numbers. The sort order is read at first use and kept until the shown model
 * reports a change.
 */
#include "ui/listed_textures.h"

#include <QItemSelectionModel>

#include "ui/shown_rows_model.h"
#include "ui/texture_list_model.h"

namespace pluckor {

ListedTextures::ListedTextures(TextureListModel& rows, const ShownRowsModel& shown, const QItemSelectionModel& selection)
    : rows_(rows), shown_(shown), selection_(selection) {
  const auto forgetAll = [this] { orderRead_ = false; };
  QObject::connect(&shown_, &QAbstractItemModel::modelReset, &watches_, forgetAll);
  QObject::connect(&shown_, &QAbstractItemModel::layoutChanged, &watches_, forgetAll);
  QObject::connect(&shown_, &QAbstractItemModel::rowsInserted, &watches_, forgetAll);
  QObject::connect(&shown_, &QAbstractItemModel::rowsRemoved, &watches_, forgetAll);
}

void ListedTextures::Clear() { rows_.Clear(); }

void ListedTextures::Append(TextureRow row) { rows_.Append(std::move(row)); }

int ListedTextures::RowCount() const { return rows_.RowCount(); }

// Number 1 is order_[0]; a number outside the list makes at() throw.
int ListedTextures::ModelRow(int number) const {
  if (!orderRead_) {
    order_ = shown_.SortedRows();
    orderRead_ = true;
  }
  return order_.at(static_cast<std::size_t>(number - 1));
}

const TextureRow& ListedTextures::Row(int number) const { return rows_.Row(ModelRow(number)); }

// Selected lines are positions in the filtered view, so they are first marked by model row and
// then collected in sort order. With order_ {2, 0, 1} and model rows 0 and 1 selected, the result
// is 2, 3.
std::vector<int> ListedTextures::SelectedRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(RowCount()), false);  // by model row
  for (const QItemSelectionRange& range : selection_.selection()) {
    for (int line = range.top(); line <= range.bottom(); ++line) {
      selected.at(static_cast<std::size_t>(shown_.mapToSource(shown_.index(line, 0)).row())) = true;
    }
  }
  std::vector<int> numbers;
  for (int number = 1; number <= RowCount(); ++number) {
    if (selected[static_cast<std::size_t>(ModelRow(number))]) numbers.push_back(number);
  }
  return numbers;
}

}  // namespace pluckor
