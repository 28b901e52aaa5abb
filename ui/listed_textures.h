#pragma once

#include <QObject>
#include <vector>

#include "archive/texture_list.h"

class QItemSelectionModel;

namespace pluckor {

class ShownRowsModel;
class TextureListModel;

// The texture list as the commands see it in the window: every row of the
// archive in the order the list is sorted in, whether the filter shows it or
// not; and the numbers of the rows selected in the list's selection model.
class ListedTextures : public TextureList {
 public:
  // `selection` selects in `shown`, which shows `rows`. All must outlive
  // the adaptor.
  ListedTextures(TextureListModel& rows, const ShownRowsModel& shown, const QItemSelectionModel& selection);

  void Clear() override;
  void Append(TextureRow row) override;
  int RowCount() const override;
  const TextureRow& Row(int number) const override;
  // The numbers of the rows selected in the list, in list order.
  std::vector<int> SelectedRows() const;
  // The model's row at sort position `number`, from 1.
  int ModelRow(int number) const;

 private:
  TextureListModel& rows_;
  const ShownRowsModel& shown_;
  const QItemSelectionModel& selection_;
  QObject watches_;  // ends the connections that forget what was read
  mutable std::vector<int> order_;      // sort position -> model row
  mutable bool orderRead_ = false;
};

}  // namespace pluckor
