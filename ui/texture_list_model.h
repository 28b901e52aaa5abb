#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "archive/outcome.h"
#include "archive/texture_list.h"

class QAbstractItemView;

namespace pluckor {

// The rows of ListView1. The scan fills it through the TextureList interface
// and the commands read it back; which rows are selected and whether the list
// is shown come from the view attached to it.
class TextureListModel : public QAbstractTableModel, public TextureList {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void AttachView(const QAbstractItemView* view) { view_ = view; }

  // Runs `fill` on the list and tells the views once, before and after, so
  // that a scan of thousands of rows costs a single relayout.
  Outcome Refill(const std::function<Outcome(TextureList&)>& fill);

  void Clear() override;
  void Reserve(int rows) override { rows_.reserve(static_cast<std::size_t>(rows)); }
  void Append(TextureRow row) override;
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  const TextureRow& Row(int number) const override { return rows_.at(static_cast<std::size_t>(number - 1)); }
  bool IsSelected(int number) const override;
  bool IsVisible() const override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<TextureRow> rows_;
  const QAbstractItemView* view_ = nullptr;
  bool refilling_ = false;
};

}  // namespace pluckor
