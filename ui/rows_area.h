#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"

class QAbstractItemView;
class QItemSelectionModel;
class QTreeView;

namespace pluckor {

class GalleryView;
class ListedTextures;
class PreviewControls;
class PreviewPane;
class ShownRowsModel;
class TextureListModel;

// The area under the top controls: the texture list or the gallery,
// whichever View chose, or the preview of one row in their place. The list
// and the gallery show the same sorted, filtered rows with one selection.
class RowsArea : public QWidget {
  Q_OBJECT

 public:
  // `archive` is the window's copy of the listed archive, which the gallery
  // paints from; it must outlive the area.
  RowsArea(const ArchiveBytes& archive, QWidget* parent);
  ~RowsArea() override;

  TextureListModel& rows() const { return *rows_; }
  ShownRowsModel& shown() const { return *shown_; }
  // The rows as the commands read them: sorted, the selection with them.
  ListedTextures& listed() const { return *listed_; }
  QTreeView& list() const { return *list_; }
  GalleryView& gallery() const { return *gallery_; }
  PreviewPane& pane() const { return *pane_; }
  QItemSelectionModel& selection() const;
  // The controls that Tab visits after the top ones, in order.
  std::vector<QWidget*> TabStops() const;

  // The list or the gallery, whichever View shows.
  QAbstractItemView& RowsView() const;
  bool galleryChosen() const { return galleryChosen_; }
  // Shows the gallery or the list; while a preview shows, it comes once the
  // preview closes.
  void ChooseGallery(bool on);
  bool previewing() const;
  // The row the preview shows, if any.
  const std::optional<TextureRow>& previewed() const { return previewed_; }
  // Shows the texture just painted into the pane, of `row`, in place of
  // the rows.
  void ShowPreview(const TextureRow& row);
  // Back to the rows; the pane keeps its image.
  void ShowRows();
  // Back to the rows, the pane cleared.
  void ClosePreview();
  // The rows were read again: the previewed row is looked up by its name.
  void FindPreviewedAgain();

  // The selected rows, each a row of the model in the archive's order.
  std::vector<int> SelectedModelRows() const;
  // Selects `modelRows` (the archive's order) with one range per run of
  // lines, and makes `current` the current row when it is shown.
  void SelectModelRows(const std::vector<int>& modelRows, std::optional<int> current);
  std::set<std::string> SelectedNames() const;
  void SelectByName(const std::set<std::string>& names);
  // Widens the list's columns to what the rows now hold.
  void FitColumns();

 signals:
  // A double-click on the rows, or Enter in them.
  void previewRequested();
  // A click on the picture, or Esc in it.
  void previewClosed();
  // The context menu is asked for over the rows or the picture, at `where`
  // on the screen.
  void menuRequested(const QPoint& where);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildList();
  void BuildPreview();
  QPoint KeyboardMenuPlace() const;
  // Selects the lines of the view for which `chosen` holds, one range per run.
  void SelectLines(const std::vector<bool>& chosen);

  TextureListModel* rows_;
  ShownRowsModel* shown_;
  std::unique_ptr<ListedTextures> listed_;
  QTreeView* list_ = nullptr;
  GalleryView* gallery_ = nullptr;
  QWidget* previewPage_ = nullptr;
  PreviewPane* pane_ = nullptr;
  PreviewControls* previewControls_ = nullptr;
  bool galleryChosen_ = false;
  std::optional<TextureRow> previewed_;
};

}  // namespace pluckor
