#include "ui/texture_list_model.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <numeric>

#include "ui/row_filter.h"

namespace pluckor {
namespace {

// A sub-item's decimal text as a number; text that is no number sorts first.
std::int64_t SortKey(const std::string& text) {
  std::int64_t value = 0;
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() ? value : INT64_MIN;
}

}  // namespace

void TextureListModel::AttachView(QAbstractItemView* view) {
  view_ = view;
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { selectionRead_ = false; });
}

Outcome TextureListModel::Refill(const std::function<Outcome(TextureList&)>& fill) {
  beginResetModel();
  refilling_ = true;
  const Outcome outcome = fill(*this);
  refilling_ = false;
  SortRows();
  FilterRows();
  selectionRead_ = false;
  endResetModel();
  return outcome;
}

void TextureListModel::Clear() {
  if (refilling_) {
    rows_.clear();
    return;
  }
  Refill([](TextureList& list) {
    list.Clear();
    return Outcome::Completed();
  });
}

void TextureListModel::Append(TextureRow row) {
  rows_.push_back(std::move(row));
  if (refilling_) return;
  if (sortColumn_ >= 0) {
    Rearrange();
    return;
  }
  // Unsorted, a new row goes at the end.
  order_.push_back(RowCount() - 1);
  selectionRead_ = false;
  if (!filter_.empty() && !PassesFilter(rows_.back().text, filter_)) return;
  const int at = static_cast<int>(shown_.size());
  beginInsertRows({}, at, at);
  shown_.push_back(RowCount() - 1);
  endInsertRows();
}

bool TextureListModel::IsSelected(int number) const {
  if (!selectionRead_) ReadSelection();
  return selected_.at(static_cast<std::size_t>(number - 1));
}

void TextureListModel::ReadSelection() const {
  selected_.assign(rows_.size(), false);
  if (view_ && view_->selectionModel()) {
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
      for (int line = range.top(); line <= range.bottom(); ++line) {
        selected_[static_cast<std::size_t>(shown_.at(static_cast<std::size_t>(line)))] = true;
      }
    }
  }
  selectionRead_ = true;
}

// The list counts as shown unless it was hidden for the preview; whether its
// window is on screen does not matter.
bool TextureListModel::IsVisible() const {
  return !view_ || !view_->isHidden() || (otherView_ && !otherView_->isHidden());
}

void TextureListModel::SetFilter(const std::string& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  Rearrange();
}

void TextureListModel::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column >= 0 && column < columnCount() ? column : -1;
  sortOrder_ = order;
  Rearrange();
}

void TextureListModel::SelectLines(const std::vector<int>& lines) {
  if (!view_) return;
  QItemSelection selection;
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t last = first;
    while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1) ++last;
    selection.append(QItemSelectionRange(index(lines[first], 0), index(lines[last], columnCount() - 1)));
    first = last + 1;
  }
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TextureListModel::Rearrange() {
  // What was selected and current, by archive row, before the lines move.
  std::vector<bool> wasSelected(rows_.size(), false);
  std::optional<int> current;
  if (view_ && view_->selectionModel()) {
    for (int number = 1; number <= std::min(RowCount(), static_cast<int>(order_.size())); ++number) {
      if (IsSelected(number)) wasSelected[static_cast<std::size_t>(order_[static_cast<std::size_t>(number - 1)])] = true;
    }
    const QModelIndex currentIndex = view_->selectionModel()->currentIndex();
    if (currentIndex.isValid()) current = order_.at(shown_.at(static_cast<std::size_t>(currentIndex.row())));
  }

  beginResetModel();
  SortRows();
  FilterRows();
  selectionRead_ = false;
  endResetModel();

  if (!view_ || !view_->selectionModel()) return;
  std::vector<int> lines;
  std::optional<int> currentLine;
  for (int line = 0; line < static_cast<int>(shown_.size()); ++line) {
    const int row = order_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(line)])];
    if (wasSelected[static_cast<std::size_t>(row)]) lines.push_back(line);
    if (current == row) currentLine = line;
  }
  if (currentLine) {
    view_->selectionModel()->setCurrentIndex(index(*currentLine, 0), QItemSelectionModel::NoUpdate);
    view_->scrollTo(index(*currentLine, 0));
  }
  SelectLines(lines);
}

void TextureListModel::SortRows() {
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), 0);
  if (sortColumn_ < 0) return;
  const bool ascending = sortOrder_ == Qt::AscendingOrder;
  if (sortColumn_ == 0) {
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      const std::string& first = rows_[static_cast<std::size_t>(a)].text;
      const std::string& second = rows_[static_cast<std::size_t>(b)].text;
      return ascending ? first < second : second < first;
    });
    return;
  }
  std::vector<std::int64_t> keys(rows_.size());
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    keys[row] = SortKey(rows_[row].subItems[static_cast<std::size_t>(sortColumn_ - 1)]);
  }
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    const std::int64_t first = keys[static_cast<std::size_t>(a)];
    const std::int64_t second = keys[static_cast<std::size_t>(b)];
    return ascending ? first < second : second < first;
  });
}

void TextureListModel::FilterRows() {
  shown_.clear();
  shown_.reserve(order_.size());
  for (std::size_t position = 0; position < order_.size(); ++position) {
    if (filter_.empty() || PassesFilter(rows_[static_cast<std::size_t>(order_[position])].text, filter_)) {
      shown_.push_back(static_cast<int>(position));
    }
  }
}

int TextureListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TextureListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumnCaptions.size());
}

QVariant TextureListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const TextureRow& row = ShownRow(index.row());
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
