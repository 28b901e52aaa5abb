#include "ui/listed_textures.h"

#include <QItemSelectionModel>
#include <QSortFilterProxyModel>

#include "ui/texture_list_model.h"

namespace pluckor {

ListedTextures::ListedTextures(TextureListModel& rows, const QSortFilterProxyModel& sorted,
                               const QSortFilterProxyModel& filtered, const QItemSelectionModel& selection)
    : rows_(rows), sorted_(sorted), filtered_(filtered), selection_(selection) {
  const auto forget = [this] { selectionRead_ = false; };
  QObject::connect(&selection_, &QItemSelectionModel::selectionChanged, &watches_, forget);
  QObject::connect(&filtered_, &QAbstractItemModel::modelReset, &watches_, forget);
  QObject::connect(&filtered_, &QAbstractItemModel::layoutChanged, &watches_, forget);
  QObject::connect(&filtered_, &QAbstractItemModel::rowsInserted, &watches_, forget);
  QObject::connect(&filtered_, &QAbstractItemModel::rowsRemoved, &watches_, forget);
}

void ListedTextures::Clear() { rows_.Clear(); }

void ListedTextures::Append(TextureRow row) { rows_.Append(std::move(row)); }

int ListedTextures::RowCount() const { return rows_.RowCount(); }

const TextureRow& ListedTextures::Row(int number) const {
  return rows_.Row(sorted_.mapToSource(sorted_.index(number - 1, 0)).row());
}

bool ListedTextures::IsSelected(int number) const {
  if (!selectionRead_) ReadSelection();
  return selected_.at(static_cast<std::size_t>(number - 1));
}

void ListedTextures::ReadSelection() const {
  selected_.assign(static_cast<std::size_t>(RowCount()), false);
  for (const QItemSelectionRange& range : selection_.selection()) {
    for (int line = range.top(); line <= range.bottom(); ++line) {
      const int position = filtered_.mapToSource(filtered_.index(line, 0)).row();
      selected_.at(static_cast<std::size_t>(position)) = true;
    }
  }
  selectionRead_ = true;
}

}  // namespace pluckor
