/*
 * Keeps the texture rows in one vector and serves them to Qt's views as a flat table. Rows change
 * through Refill, which resets the model around a scan, or Append, which announces one insertion;
 * both drop the cached name keys. NameKey rebuilds those keys on the next request, for the proxy's
 * comparisons. Tooltips and drag payloads come from callbacks, so without them data gives no
 * tooltip and mimeData no drag.
 */
#include "ui/texture_list_model.h"

#include <QCollator>
#include <QLocale>
#include <QMimeData>
#include <algorithm>

namespace pluckor {
namespace {

// Names are printable ASCII, so one collation serves every user and the
// order never depends on the locale the window runs in.
QCollator NameCollator() {
  QCollator collator{QLocale(QLocale::English)};
  collator.setNumericMode(true);
  return collator;
}

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// The model's rows as the scan fills them.
class TextureListModel::Filling : public TextureList {
 public:
  explicit Filling(std::vector<TextureRow>& rows) : rows_(rows) {}
  void Clear() override { rows_.clear(); }
  void Reserve(int rows) override { rows_.reserve(static_cast<std::size_t>(rows)); }
  void Append(TextureRow row) override { rows_.push_back(std::move(row)); }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  // Numbers here start at 1, unlike the model's rows: number 1 reads rows_[0], and 0 makes at()
  // throw.
  const TextureRow& Row(int number) const override { return rows_.at(static_cast<std::size_t>(number - 1)); }

 private:
  // The model's own vector, not a copy: filling it sends no signals, so that may happen only
  // between beginResetModel and endResetModel.
  std::vector<TextureRow>& rows_;
};

Outcome TextureListModel::Refill(const std::function<Outcome(TextureList&)>& fill) {
  beginResetModel();
  rows_.clear();
  // NameKey notices only a changed row count, so five rows replaced by five others would otherwise
  // be sorted by the old names.
  ForgetSortKeys();
  Filling filling(rows_);
  const Outcome outcome = fill(filling);
  endResetModel();
  return outcome;
}

void TextureListModel::Clear() {
  Refill([](TextureList&) { return Outcome::Completed(); });
}

void TextureListModel::Append(TextureRow row) {
  // Qt wants the first and last new row, both included, before the vector grows: with 3 rows held,
  // both are 3.
  beginInsertRows({}, RowCount(), RowCount());
  rows_.push_back(std::move(row));
  ForgetSortKeys();
  endInsertRows();
}

void TextureListModel::ForgetSortKeys() { nameKeys_.clear(); }

const QCollatorSortKey& TextureListModel::NameKey(int row) const {
  // Keys are built for the whole column at once, so a sort compares ready keys instead of
  // collating names each time. The returned reference holds until the rows change.
  if (nameKeys_.size() != rows_.size()) {
    const QCollator collator = NameCollator();
    nameKeys_.clear();
    nameKeys_.reserve(rows_.size());
    for (const TextureRow& listed : rows_) nameKeys_.push_back(collator.sortKey(Latin1(listed.text)));
  }
  return nameKeys_[static_cast<std::size_t>(row)];
}

std::int32_t TextureListModel::Number(int row, int column) const {
  return rows_[static_cast<std::size_t>(row)].Value(SubItem(column));
}

QModelIndex TextureListModel::index(int row, int column, const QModelIndex& parent) const {
  const bool inside = !parent.isValid() && row >= 0 && row < RowCount() && column >= 0 &&
                      column < static_cast<int>(kColumnCaptions.size());
  return inside ? createIndex(row, column) : QModelIndex();
}

int TextureListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TextureListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumnCaptions.size());
}

QVariant TextureListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::ToolTipRole) return toolTip_ ? toolTip_(index.row()) : QVariant();
  if (role != Qt::DisplayRole) return {};
  const TextureRow& row = Row(index.row());
  // Names are single-byte text from the archive; Latin-1 shows every byte.
  if (index.column() == 0) return Latin1(row.text);
  return QString::number(row.Value(SubItem(index.column())));
}

QVariant TextureListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // What each caption stands for, as its tooltip.
  static constexpr std::array<const char*, kSubItemCount + 1> kMeanings = {
      "The section's number, _ and the texture's name; a click sorts by it",
      "The texture record's size in bytes",
      "Where the record begins in the archive, in bytes from its start",
      "The texture's width in pixels",
      "The texture's height in pixels",
      "Where the palette begins, in bytes from the record's byte 8",
      "How many colours the palette holds: 16 or 256"};
  // This check also guards both array lookups below, which check nothing themselves.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const auto column = static_cast<std::size_t>(section);
  if (role == Qt::ToolTipRole) return QString::fromLatin1(kMeanings[column]);
  if (role != Qt::DisplayRole) return {};
  return QString::fromLatin1(kColumnCaptions[column]);
}

Qt::ItemFlags TextureListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? kRowFlags : Qt::NoItemFlags;
}

QStringList TextureListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* TextureListModel::mimeData(const QModelIndexList& indexes) const {
  if (!dragData_) return nullptr;
  std::vector<int> rows;
  // A view may pass one index per cell, so a row selected across its columns comes up repeatedly.
  // Sorting puts equal rows side by side, which unique needs: 4, 4, 2, 2 becomes 2, 4.
  for (const QModelIndex& index : indexes) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows.empty() ? nullptr : dragData_(rows);
}

}  // namespace pluckor
