#pragma once

#include <QObject>
#include <vector>

#include "archive/texture_list.h"

class QItemSelectionModel;
class QWidget;

namespace pluckor {

class ShownRowsModel;
class TextureListModel;

// The texture list as the commands see it in the window: every row of the
// archive in the order the list is sorted in, whether the filter shows it or
// not; the rows selected in the list's selection model; and whether the list
// shows, not the preview.
class ListedTextures : public TextureList {
 public:
  // `selection` selects in `shown`, which shows `rows`; `list` is the view
  // of them. All must outlive the adaptor.
  ListedTextures(TextureListModel& rows, const ShownRowsModel& shown, const QItemSelectionModel& selection,
                 const QWidget& list);

  void Clear() override;
  void Append(TextureRow row) override;
  int RowCount() const override;
  const TextureRow& Row(int number) const override;
  // Reads the selection once after every change of it or of the rows shown,
  // so that a command asking about each row pays for the selection once.
  bool IsSelected(int number) const override;
  // The list counts as shown unless it was hidden for the preview; whether
  // its window is on screen does not matter.
  bool IsVisible() const override;

 private:
  // The model's row at sort position `number`, from 1.
  int ModelRow(int number) const;

  TextureListModel& rows_;
  const ShownRowsModel& shown_;
  const QItemSelectionModel& selection_;
  const QWidget& list_;
  QObject watches_;  // ends the connections that forget what was read
  mutable std::vector<int> order_;      // sort position -> model row
  mutable bool orderRead_ = false;
  mutable std::vector<bool> selected_;  // by model row
  mutable bool selectionRead_ = false;
};

}  // namespace pluckor
