#include "ui/texture_list_model.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace pluckor {

Outcome TextureListModel::Refill(const std::function<Outcome(TextureList&)>& fill) {
  beginResetModel();
  refilling_ = true;
  const Outcome outcome = fill(*this);
  refilling_ = false;
  endResetModel();
  return outcome;
}

void TextureListModel::Clear() {
  if (refilling_) {
    rows_.clear();
    return;
  }
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void TextureListModel::Append(TextureRow row) {
  if (refilling_) {
    rows_.push_back(std::move(row));
    return;
  }
  const int at = RowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

bool TextureListModel::IsSelected(int number) const {
  return view_ && view_->selectionModel() && view_->selectionModel()->isRowSelected(number - 1, {});
}

// The list counts as shown unless it was hidden for the preview; whether its
// window is on screen does not matter.
bool TextureListModel::IsVisible() const { return !view_ || !view_->isHidden(); }

int TextureListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TextureListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumnCaptions.size());
}

QVariant TextureListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const TextureRow& row = rows_[static_cast<std::size_t>(index.row())];
  // Names are single-byte text from the archive; Latin-1 shows every byte.
  const std::string& text = index.column() == 0 ? row.text : row.subItems[static_cast<std::size_t>(index.column() - 1)];
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant TextureListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromLatin1(kColumnCaptions[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags TextureListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace pluckor
