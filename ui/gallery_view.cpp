/*
 * Shows the rows as a wrapping grid of thumbnails with their names. Painting starts from a model
 * index: RowAt rebuilds the row from its columns, the cache gives that row's picture and
 * ThumbnailRect places it. Refresh and RefreshAll drop cached pictures before asking for a
 * repaint, so that the next paint fetches them anew.
 */
#include "ui/gallery_view.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace pluckor {
namespace {

constexpr int kMargin = 4;
constexpr int kCellWidth = ThumbnailCache::kBox + 4 * kMargin;

// One cell: the thumbnail centred in its box, the name under it, the whole
// cell in the selection's colours when selected.
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(ThumbnailCache& thumbnails, QObject* parent) : QStyledItemDelegate(parent), thumbnails_(thumbnails) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // One margin above the box, one between box and name and one below: a font 16 pixels high
    // gives the box's height plus 28. The index plays no part, which the uniform item sizes and
    // the grid size set in the constructor rely on.
    return {kCellWidth, ThumbnailCache::kBox + 3 * kMargin + option.fontMetrics.height()};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // One pixel less on each side leaves a gap of two between neighbouring selected cells.
    const QRect cell = option.rect.adjusted(1, 1, -1, -1);
    if (selected) painter->fillRect(cell, option.palette.highlight());
    const QImage& thumbnail = thumbnails_.Of(GalleryView::RowAt(index));
    // A row without a picture still gets its name. The full cell is passed here, not the inset
    // one, as ThumbnailRect adds its own margin.
    if (!thumbnail.isNull()) painter->drawImage(GalleryView::ThumbnailRect(option.rect, thumbnail), thumbnail);

    const QRect nameRect(cell.left() + kMargin / 2, cell.top() + ThumbnailCache::kBox + 2 * kMargin,
                         cell.width() - kMargin, option.fontMetrics.height());
    const QString name = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, nameRect.width());
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter, name);
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
      // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
      // drawn smaller to stay inside the cell.
      painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }

 private:
  ThumbnailCache& thumbnails_;
};

}  // namespace

GalleryView::GalleryView(const ArchiveBytes& archive, QWidget* parent) : QListView(parent), thumbnails_(archive) {
  setObjectName("Gallery");
  // A wrapping flow of cells of one size lays out 30,000 rows in one pass.
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Whole rows, as the list selects them.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionRectVisible(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setModelColumn(0);
  auto* delegate = new CellDelegate(thumbnails_, this);
  setItemDelegate(delegate);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The grid is sized once, with an invalid index, from the view's font at this point.
  setGridSize(delegate->sizeHint(option, {}));
  verticalScrollBar()->setSingleStep(gridSize().height() / 2);
}

// Any column's index will do, as each field is read from its own column of the same row. A cell
// that holds no number gives 0.
TextureRow GalleryView::RowAt(const QModelIndex& index) {
  TextureRow row;
  row.text = index.siblingAtColumn(0).data().toString().toLatin1().toStdString();
  row.filesize = index.siblingAtColumn(kFilesize).data().toInt();
  row.offset = index.siblingAtColumn(kOffset).data().toInt();
  row.width = index.siblingAtColumn(kWidth).data().toInt();
  row.height = index.siblingAtColumn(kHeight).data().toInt();
  row.clutOffset = index.siblingAtColumn(kClutOffset).data().toInt();
  row.colors = index.siblingAtColumn(kColors).data().toInt();
  return row;
}

QRect GalleryView::ThumbnailRect(const QRect& cell, const QImage& thumbnail) {
  const int left = cell.left() + (cell.width() - thumbnail.width()) / 2;
  // Centres within the box, not the whole cell, so the name's line stays free: a picture 10 pixels
  // shorter than the box starts 4 + 5 = 9 pixels below the cell's top.
  const int top = cell.top() + kMargin + (ThumbnailCache::kBox - thumbnail.height()) / 2;
  return {left, top, thumbnail.width(), thumbnail.height()};
}

void GalleryView::Refresh(const TextureRow& row) {
  thumbnails_.Forget(row);
  // Repaints all visible cells, as the row's place in the view isn't known here; only the
  // forgotten picture has left the cache.
  viewport()->update();
}

void GalleryView::RefreshAll() {
  thumbnails_.Clear();
  viewport()->update();
}

}  // namespace pluckor
