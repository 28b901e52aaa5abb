#pragma once

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "commands/outcome.h"
#include "archive/texture_list.h"

namespace pluckor {

// The rows of the texture list in the archive's order, one column per
// caption. It knows no view: the sorting and the filter live in the proxy
// model above it (ShownRowsModel), the selection in the view's selection model.
class TextureListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Empties the model and runs `fill` to append its rows, telling the views
  // once, before and after, so that a scan of thousands of rows costs a
  // single relayout. The list `fill` gets appends to the model; nothing in
  // it is selected.
  Outcome Refill(const std::function<Outcome(TextureList&)>& fill);
  void Clear();
  void Append(TextureRow row);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Whether the model holds exactly `rows`, in this order.
  bool Holds(const std::vector<TextureRow>& rows) const { return rows_ == rows; }
  // What a row's tooltip says, asked for row by row (the archive's order).
  void SetToolTips(std::function<QString(int row)> toolTip) { toolTip_ = std::move(toolTip); }
  // Row `row` of the archive's order, from 0.
  const TextureRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  // What rows dragged out of a view carry, asked for with the rows (the
  // archive's order, each once) when the drag starts; null starts no drag.
  void SetDragData(std::function<QMimeData*(const std::vector<int>& rows)> dragData) {
    dragData_ = std::move(dragData);
  }

  // What the sort compares: the names in a natural order, the numbers of
  // digits as numbers ("7_rings" before "60_gem"), worked out for the whole
  // column when the sort first asks after the rows changed; and the other
  // columns' numbers.
  const QCollatorSortKey& NameKey(int row) const;
  std::int32_t Number(int row, int column) const;

  // Every row's: a flat list, whose rows the views need not ask for
  // children one by one.
  static constexpr Qt::ItemFlags kRowFlags =
      Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;

  // Without the checks through virtual calls of the base class: the sort
  // asks for two indexes at every comparison.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  class Filling;
  void ForgetSortKeys();

  std::vector<TextureRow> rows_;
  std::function<QString(int row)> toolTip_;
  std::function<QMimeData*(const std::vector<int>& rows)> dragData_;
  mutable std::vector<QCollatorSortKey> nameKeys_;
};

}  // namespace pluckor
