#pragma once

#include <QObject>
#include <vector>

#include "archive/texture_list.h"

class QItemSelectionModel;
class QSortFilterProxyModel;

namespace pluckor {

class TextureListModel;

// The texture list as the commands see it in the window: every row of the
// archive in the order the list is sorted in, whether the filter shows it or
// not; and the rows selected in the list's selection model.
class ListedTextures : public TextureList {
 public:
  // `filtered` is the model that `selection` selects in, stacked on
  // `sorted`, stacked on `rows`. All must outlive the adaptor.
  ListedTextures(TextureListModel& rows, const QSortFilterProxyModel& sorted, const QSortFilterProxyModel& filtered,
                 const QItemSelectionModel& selection);

  void Clear() override;
  void Append(TextureRow row) override;
  int RowCount() const override;
  const TextureRow& Row(int number) const override;
  // Reads the selection once after every change of it or of the rows shown,
  // so that a command asking about each row pays for the selection once.
  bool IsSelected(int number) const override;

 private:
  void ReadSelection() const;

  TextureListModel& rows_;
  const QSortFilterProxyModel& sorted_;
  const QSortFilterProxyModel& filtered_;
  const QItemSelectionModel& selection_;
  QObject watches_;  // ends the connections that forget the selection read
  mutable std::vector<bool> selected_;  // by position in the sorted order
  mutable bool selectionRead_ = false;
};

}  // namespace pluckor
