#pragma once

#include <QListView>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "ui/thumbnail_cache.h"

namespace pluckor {

// The gallery: the list's rows as a grid of thumbnails with their names
// under them, over the same model and the same selection model as the list,
// so that both show the same rows in the same order and a selection made in
// one is the selection of the other. Thumbnails are decoded only for the
// cells being painted, which are the cells on screen.
class GalleryView : public QListView {
  Q_OBJECT

 public:
  GalleryView(const ArchiveBytes& archive, QWidget* parent = nullptr);

  // The row that the cell of `index` shows, read from the model's columns.
  static TextureRow RowAt(const QModelIndex& index);
  // Where the thumbnail of the cell at `cell` is drawn.
  static QRect ThumbnailRect(const QRect& cell, const QImage& thumbnail);

  ThumbnailCache& thumbnails() { return thumbnails_; }
  // Paints the cells of the rows again from the archive.
  void Refresh(const TextureRow& row);
  void RefreshAll();

 private:
  ThumbnailCache thumbnails_;
};

}  // namespace pluckor
