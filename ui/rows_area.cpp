#include "ui/rows_area.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShortcut>
#include <QTreeView>
#include <array>

#include "ui/column_widths.h"
#include "ui/gallery_view.h"
#include "ui/listed_textures.h"
#include "ui/preview_controls.h"
#include "ui/preview_pane.h"
#include "ui/shown_rows_model.h"
#include "ui/texture_list_model.h"

namespace pluckor {
namespace {

// The columns' classic widths in pixels at 96 dots per inch.
constexpr std::array<int, 7> kColumnWidths = {133, 67, 67, 33, 33, 67, 33};

}  // namespace

RowsArea::RowsArea(const ArchiveBytes& archive, QWidget* parent)
    : QWidget(parent), rows_(new TextureListModel(this)), shown_(new ShownRowsModel(*rows_, this)) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  BuildList();
  listed_ = std::make_unique<ListedTextures>(*rows_, *shown_, *list_->selectionModel());

  gallery_ = new GalleryView(archive, this);
  gallery_->setModel(shown_);
  gallery_->setSelectionModel(list_->selectionModel());
  gallery_->setDragDropMode(QAbstractItemView::DragOnly);
  gallery_->hide();
  BuildPreview();

  // One cell: only one of them shows at a time.
  for (QWidget* view : std::initializer_list<QWidget*>{list_, gallery_, previewPage_}) layout->addWidget(view, 0, 0);
  for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{list_, gallery_}) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }
  pane_->viewport()->installEventFilter(this);
  pane_->installEventFilter(this);
  // Shift+F10 asks for the menu as the Menu key does.
  auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  menuKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(menuKey, &QShortcut::activated, this, [this] { emit menuRequested(KeyboardMenuPlace()); });
}

RowsArea::~RowsArea() = default;

void RowsArea::BuildList() {
  list_ = new QTreeView(this);
  list_->setObjectName("TextureList");
  list_->setModel(shown_);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);  // keeps a list of 30,000 rows quick
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setAllColumnsShowFocus(true);
  list_->setDragDropMode(QAbstractItemView::DragOnly);

  QHeaderView* header = list_->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  // The classic widths, or wider where a caption needs it; sized before the
  // sort indicator takes room in every caption's hint.
  for (int column = 0; column < static_cast<int>(kColumnWidths.size()); ++column) {
    header->resizeSection(column,
                          std::max(kColumnWidths[static_cast<std::size_t>(column)], header->sectionSizeHint(column)));
  }
  // A caption clicked sorts up, then down, then back to the archive's order.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setSortIndicatorClearable(true);
  list_->setSortingEnabled(true);
  // The columns have room for the arrow from Get Textures on, so a sort
  // resizes none and no caption moves from under the pointer.
  connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { list_->scrollTo(list_->currentIndex()); });
}

void RowsArea::BuildPreview() {
  previewPage_ = new QWidget(this);
  previewPage_->setObjectName("PreviewPage");
  pane_ = new PreviewPane(previewPage_);
  pane_->setObjectName("Preview");
  pane_->setFocusPolicy(Qt::TabFocus);
  previewControls_ = new PreviewControls(*pane_, *previewPage_);
  pane_->hide();
  previewPage_->hide();
  connect(pane_, &PreviewPane::closeRequested, this, &RowsArea::previewClosed);
}

// A menu asked for by key opens at the current row, or at the picture's
// corner.
QPoint RowsArea::KeyboardMenuPlace() const {
  if (previewing()) return pane_->viewport()->mapToGlobal(QPoint(8, 8));
  const QRect current = RowsView().visualRect(RowsView().currentIndex());
  return RowsView().viewport()->mapToGlobal(current.isValid() ? current.center() : QPoint(8, 8));
}

QItemSelectionModel& RowsArea::selection() const { return *list_->selectionModel(); }

std::vector<QWidget*> RowsArea::TabStops() const {
  std::vector<QWidget*> stops = {list_, gallery_, pane_};
  for (QWidget* control : previewControls_->TabStops()) stops.push_back(control);
  return stops;
}

QAbstractItemView& RowsArea::RowsView() const {
  if (galleryChosen_) return *gallery_;
  return *list_;
}

void RowsArea::ChooseGallery(bool on) {
  galleryChosen_ = on;
  if (previewing()) return;  // the choice shows when the preview closes
  QAbstractItemView& shown = RowsView();
  QAbstractItemView& other = on ? static_cast<QAbstractItemView&>(*list_) : *gallery_;
  const QModelIndex current = selection().currentIndex();
  shown.show();
  other.hide();
  if (current.isValid()) shown.scrollTo(current);
  shown.setFocus();
}

bool RowsArea::previewing() const { return !previewPage_->isHidden(); }

void RowsArea::ShowPreview(const TextureRow& row) {
  previewControls_->ShowFor(row.text);
  previewed_ = row;
  previewPage_->show();
  pane_->show();
  list_->hide();
  gallery_->hide();
  pane_->setFocus();
}

void RowsArea::ShowRows() {
  RowsView().show();
  previewPage_->hide();
  pane_->hide();
  previewControls_->Hide();
}

void RowsArea::ClosePreview() {
  previewed_.reset();
  pane_->ClearImage();
  ShowRows();
  RowsView().setFocus();
  RowsView().scrollTo(selection().currentIndex());
}

void RowsArea::FindPreviewedAgain() {
  if (!previewed_) return;
  const std::string text = previewed_->text;
  previewed_.reset();
  for (int row = 0; row < rows_->RowCount() && !previewed_; ++row) {
    if (rows_->Row(row).text == text) previewed_ = rows_->Row(row);
  }
}

std::vector<int> RowsArea::SelectedModelRows() const {
  std::vector<int> modelRows;
  for (const QItemSelectionRange& range : selection().selection()) {
    for (int line = range.top(); line <= range.bottom(); ++line) {
      modelRows.push_back(shown_->mapToSource(shown_->index(line, 0)).row());
    }
  }
  return modelRows;
}

void RowsArea::SelectLines(const std::vector<bool>& chosen) {
  QItemSelection lines;
  const int count = static_cast<int>(chosen.size());
  const int lastColumn = shown_->columnCount() - 1;
  for (int first = 0; first < count; ++first) {
    if (!chosen[static_cast<std::size_t>(first)]) continue;
    int last = first;
    while (last + 1 < count && chosen[static_cast<std::size_t>(last + 1)]) ++last;
    lines.append(QItemSelectionRange(shown_->index(first, 0), shown_->index(last, lastColumn)));
    first = last;
  }
  selection().select(lines, QItemSelectionModel::ClearAndSelect);
}

void RowsArea::SelectModelRows(const std::vector<int>& modelRows, std::optional<int> current) {
  // Marked by line first, so that the selection gets one range per run of
  // lines however the rows are sorted.
  std::vector<bool> chosen(static_cast<std::size_t>(shown_->rowCount()), false);
  for (const int row : modelRows) {
    if (row < 0 || row >= rows_->RowCount()) continue;
    const QModelIndex line = shown_->mapFromSource(rows_->index(row, 0));
    if (line.isValid()) chosen[static_cast<std::size_t>(line.row())] = true;
  }
  SelectLines(chosen);
  if (current && *current >= 0 && *current < rows_->RowCount()) {
    selection().setCurrentIndex(shown_->mapFromSource(rows_->index(*current, 0)), QItemSelectionModel::NoUpdate);
  }
}

std::set<std::string> RowsArea::SelectedNames() const {
  std::set<std::string> names;
  for (const int row : SelectedModelRows()) names.insert(rows_->Row(row).text);
  return names;
}

void RowsArea::SelectByName(const std::set<std::string>& names) {
  if (names.empty()) return;
  std::vector<bool> chosen(static_cast<std::size_t>(shown_->rowCount()), false);
  for (int line = 0; line < shown_->rowCount(); ++line) {
    const int row = shown_->mapToSource(shown_->index(line, 0)).row();
    chosen[static_cast<std::size_t>(line)] = names.count(rows_->Row(row).text) > 0;
  }
  SelectLines(chosen);
  const QItemSelection selected = selection().selection();
  if (!selected.isEmpty()) {
    selection().setCurrentIndex(selected.first().topLeft(), QItemSelectionModel::NoUpdate);
    RowsView().scrollTo(selected.first().topLeft());
  }
}

void RowsArea::FitColumns() { WidenColumnsToContent(*list_, *rows_); }

bool RowsArea::eventFilter(QObject* watched, QEvent* event) {
  const bool rowsView = watched == list_ || watched == gallery_;
  const bool rowsViewport = watched == list_->viewport() || watched == gallery_->viewport();
  // A double-click anywhere in the rows previews the current row, not the
  // row under the pointer; with no row under it the list still answers.
  if (rowsViewport && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    emit previewRequested();
    return true;
  }
  // A list given more room shows the whole of every cell again.
  if (watched == list_ && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().width() > resize->oldSize().width()) FitColumns();
  }
  // The Menu key opens the menu at the current row, here and in the picture.
  if ((rowsView || watched == pane_) && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu) {
    emit menuRequested(KeyboardMenuPlace());
    return true;
  }
  // So does Enter.
  if (rowsView && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit previewRequested();
      return true;
    }
  }
  if (event->type() == QEvent::ContextMenu) {
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    emit menuRequested(asked->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPlace() : asked->globalPos());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pluckor
