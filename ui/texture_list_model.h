#pragma once

#include <QAbstractTableModel>
#include <QItemSelection>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "commands/outcome.h"

class QAbstractItemView;

namespace pluckor {

// The rows of ListView1. The scan fills it through the TextureList interface
// and the commands read it back in the list's sort order: every row of the
// archive, whether the filter shows it or not. The view shows the rows that
// pass the filter, sorted. Which rows are selected and whether the list is
// shown come from the view attached to it; a row the filter hides is never
// selected.
class TextureListModel : public QAbstractTableModel, public TextureList {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void AttachView(QAbstractItemView* view);
  // Another view of the same rows, the gallery: the list counts as shown
  // while either is.
  void AlsoShownBy(QWidget* view) { otherView_ = view; }

  // Runs `fill` on the list and tells the views once, before and after, so
  // that a scan of thousands of rows costs a single relayout. The rows come
  // out in the sort order and through the filter already set.
  Outcome Refill(const std::function<Outcome(TextureList&)>& fill);

  void Clear() override;
  void Reserve(int rows) override { rows_.reserve(static_cast<std::size_t>(rows)); }
  void Append(TextureRow row) override;
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  // Row `number` of the sort order; the archive's order while unsorted.
  const TextureRow& Row(int number) const override { return rows_.at(order_.at(static_cast<std::size_t>(number - 1))); }
  // Reads the view's selection once after every change of it, so that a
  // command asking about each row pays for the selection only once.
  bool IsSelected(int number) const override;
  bool IsVisible() const override;

  // The row that line `line` (from 0) of the view shows.
  const TextureRow& ShownRow(int line) const { return rows_.at(order_.at(shown_.at(static_cast<std::size_t>(line)))); }
  // Shows only the rows whose names pass `filter` (see PassesFilter).
  void SetFilter(const std::string& filter);
  // Selects the view's lines `lines` (from 0, ascending) in as few ranges
  // as they form, in place of the selection there was.
  void SelectLines(const std::vector<int>& lines);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Sorts by a column, numbers as numbers; column -1 restores the archive's
  // order. Ties keep the archive's order either way.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  // Works out the sort order and the shown lines again, keeping the
  // selection and the current row where the rows are still shown.
  void Rearrange();
  void SortRows();
  void FilterRows();
  void ReadSelection() const;

  std::vector<TextureRow> rows_;  // in the archive's order
  std::vector<int> order_;        // sort position -> archive row
  std::vector<int> shown_;        // view line -> sort position
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::string filter_;

  QAbstractItemView* view_ = nullptr;
  QWidget* otherView_ = nullptr;
  bool refilling_ = false;
  mutable std::vector<bool> selected_;  // by sort position
  mutable bool selectionRead_ = false;
};

}  // namespace pluckor
