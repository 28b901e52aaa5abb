// The window's edit loop: the gallery, browsing in the preview, Edit in
// Editor, watched files written back on save, and the listed archive changed
// on disk by another program.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <set>

#include "commands/command_text.h"
#include "commands/edit_command.h"
#include "commands/preview_command.h"
#include "commands/scan_command.h"
#include "ui/anchor_layout.h"
#include "ui/editor_launch.h"
#include "ui/gallery_view.h"
#include "ui/listed_textures.h"
#include "ui/main_window.h"
#include "ui/preview_pane.h"
#include "ui/texture_list_model.h"
#include "ui/watched_files.h"

namespace pluckor {

void MainWindow::BuildEditLoop(QWidget* client, AnchorLayout& layout, QRect listPlace) {
  gallery_ = new GalleryView(archive_, client);
  gallery_->setModel(textureList_->model());
  gallery_->setSelectionModel(textureList_->selectionModel());
  gallery_->hide();
  gallery_->installEventFilter(this);
  gallery_->viewport()->installEventFilter(this);
  layout.Add(gallery_, listPlace, AnchorLayout::kGrowsWide | AnchorLayout::kGrowsTall);

  // Page Down / Up and Ctrl+Right / Left step through the rows in the
  // preview, in the list's order.
  const auto addStep = [this](QKeySequence keys, int step) {
    auto* shortcut = new QShortcut(keys, preview_);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step] { BrowseRows(step); });
  };
  addStep(QKeySequence(Qt::Key_PageDown), 1);
  addStep(QKeySequence(Qt::CTRL | Qt::Key_Right), 1);
  addStep(QKeySequence(Qt::Key_PageUp), -1);
  addStep(QKeySequence(Qt::CTRL | Qt::Key_Left), -1);

  watchedFiles_ = new WatchedFiles(archive_, this);
  watchedFiles_->SetRelist([this](std::string& failure) -> const TextureList* {
    const Outcome outcome = RelistKeepingSelection();
    if (!outcome.failed()) return listedRows_.get();
    failure = outcome.message;
    return nullptr;
  });
  connect(watchedFiles_, &WatchedFiles::eventLine, this,
          [this](const QString& line) { statusBar()->showMessage(line); });
  connect(watchedFiles_, &WatchedFiles::rowWritten, this, &MainWindow::RepaintWrittenRow);

  // The folder's notifications come once per file that an export writes, so
  // they only start one check a moment later.
  archiveWatcher_ = new QFileSystemWatcher(this);
  archiveCheck_ = new QTimer(this);
  archiveCheck_->setSingleShot(true);
  archiveCheck_->setInterval(100);
  connect(archiveCheck_, &QTimer::timeout, this, &MainWindow::NoticeArchiveChange);
  const auto checkSoon = [this] {
    if (!archiveCheck_->isActive()) archiveCheck_->start();
  };
  connect(archiveWatcher_, &QFileSystemWatcher::fileChanged, this, checkSoon);
  connect(archiveWatcher_, &QFileSystemWatcher::directoryChanged, this, checkSoon);
}

void MainWindow::BuildEditLoopMenus(QMenu* exportMenu, QMenu* writeBackMenu) {
  QAction* edit = exportMenu->addAction("Edit in &Editor");
  edit->setObjectName("EditInEditor");
  edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(edit, &QAction::triggered, this, &MainWindow::EditInEditor);

  watchAction_ = writeBackMenu->addAction("&Watch Files");
  watchAction_->setObjectName("WatchFiles");
  watchAction_->setCheckable(true);
  connect(watchAction_, &QAction::triggered, this, &MainWindow::WatchFiles);
}

void MainWindow::BuildViewMenu() {
  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("View");
  view->menuAction()->setObjectName("View");
  auto* views = new QActionGroup(view);
  listAction_ = view->addAction("&List\tCtrl+G");
  galleryAction_ = view->addAction("&Gallery");
  listAction_->setObjectName("ViewList");
  galleryAction_->setObjectName("ViewGallery");
  for (QAction* action : {listAction_, galleryAction_}) {
    action->setCheckable(true);
    views->addAction(action);
  }
  listAction_->setChecked(true);
  // One key goes back and forth; the list's item shows it without taking it.
  galleryAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(listAction_, &QAction::triggered, this, [this] { ShowGallery(false); });
  connect(galleryAction_, &QAction::triggered, this, [this] { ShowGallery(!galleryChosen_); });
}

QAbstractItemView* MainWindow::RowsView() const {
  if (galleryChosen_) return gallery_;
  return textureList_;
}

void MainWindow::ShowGallery(bool on) {
  galleryChosen_ = on;
  (on ? galleryAction_ : listAction_)->setChecked(true);
  if (!preview_->isHidden()) return;  // the choice shows when the preview closes
  QAbstractItemView* shown = RowsView();
  QAbstractItemView* other = on ? static_cast<QAbstractItemView*>(textureList_) : gallery_;
  const QModelIndex current = textureList_->selectionModel()->currentIndex();
  shown->show();
  other->hide();
  if (current.isValid()) shown->scrollTo(current);
  shown->setFocus();
}

void MainWindow::BrowseRows(int step) {
  if (preview_->isHidden() || RelistIfChanged()) return;
  QItemSelectionModel* selection = textureList_->selectionModel();
  const QModelIndex current = selection->currentIndex();
  const int line = current.isValid() ? current.row() + step : 0;
  if (line < 0 || line >= textureList_->model()->rowCount()) return;
  const QModelIndex next = textureList_->model()->index(line, 0);
  selection->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const int zoom = preview_->zoom();
  preview_->ClearImage();
  Preview();
  preview_->SetZoom(zoom);
}

void MainWindow::EditInEditor() {
  RelistIfChanged();
  if (textureRows_->RowCount() == 0) {
    messages_->Inform("List Empty!");
    return;
  }
  EditFiles edit;
  Run([&](Messages& messages) {
    edit = PrepareEditFiles(*listedRows_, listedRows_->SelectedRows(), archive_, messages, format_, exportFolder_);
    return edit.outcome.failed() ? edit.outcome : Outcome::Completed();
  });
  if (edit.outcome.failed() || edit.outcome.kind == Outcome::Kind::kCancelled) return;
  if (edit.rows.empty()) {
    statusBar()->showMessage("Edit in Editor: select the rows to edit first");
    return;
  }
  watchedFiles_->Watch(*listedRows_, edit.rows, format_, exportFolder_);
  watchAction_->setChecked(true);
  QStringList files;
  for (const std::string& file : edit.files) files << QFile::decodeName(QByteArray::fromStdString(file));
  // The desktop opens each file on its own; many at once are asked about.
  constexpr int kFilesOpenedUnasked = 10;
  if (qEnvironmentVariableIsEmpty("PLUCKOR_EDITOR") && files.size() > kFilesOpenedUnasked &&
      !messages_->ConfirmOkCancel("Open " + std::to_string(files.size()) +
                                  " files, each in the desktop's application for it? They are watched either way.")) {
    statusBar()->showMessage(QString::fromStdString(EditingLine(edit, archive_.name)));
    return;
  }
  const QString failure = OpenInEditor(files);
  statusBar()->showMessage(failure.isEmpty() ? QString::fromStdString(EditingLine(edit, archive_.name)) : failure);
}

void MainWindow::WatchFiles(bool on) {
  if (!on) {
    watchedFiles_->Stop();
    statusBar()->showMessage("Watching stopped");
    return;
  }
  RelistIfChanged();
  const std::vector<int> rows = listedRows_->SelectedRows();
  if (rows.empty()) {
    watchAction_->setChecked(watchedFiles_->active());
    statusBar()->showMessage("Watch Files: select the rows whose files to watch first");
    return;
  }
  watchedFiles_->Watch(*listedRows_, rows, format_, exportFolder_);
  const std::size_t count = watchedFiles_->Files().size();
  statusBar()->showMessage("Watching " + QString::number(count) + (count == 1 ? " file" : " files") + " in " +
                           QString::fromStdString(FolderName(exportFolder_)) + "; each save is written into " +
                           QString::fromStdString(archive_.name));
}

// The archive holds new bytes for the row: what shows it is painted again.
void MainWindow::RepaintWrittenRow(const QString& rowText) {
  const std::string text = rowText.toLatin1().toStdString();
  for (int row = 0; row < textureRows_->RowCount(); ++row) {
    if (textureRows_->Row(row).text == text) gallery_->Refresh(textureRows_->Row(row));
  }
  if (preview_->isHidden() || !previewed_ || previewed_->text != text) return;
  const int zoom = preview_->zoom();
  PreviewRow(*previewed_, archive_, [this](const TextureRecord& record) { preview_->Paint(record); });
  preview_->SetZoom(zoom);
}

// What the list shows after a scan: the gallery's thumbnails are of the old
// bytes, the watch looks its rows up again, and the archive is watched for
// changes by others.
void MainWindow::AfterListing() {
  archiveChangeTold_ = false;
  gallery_->RefreshAll();
  if (watchedFiles_->active()) {
    if (watchedFiles_->archiveName() == archive_.name) {
      watchedFiles_->Rebind(*listedRows_);
    } else {
      watchedFiles_->Stop();
      watchAction_->setChecked(false);
      statusBar()->showMessage("Watching stopped: the list now shows " + QString::fromStdString(archive_.name));
    }
  }
  if (!archiveWatcher_->files().isEmpty()) archiveWatcher_->removePaths(archiveWatcher_->files());
  if (!archiveWatcher_->directories().isEmpty()) archiveWatcher_->removePaths(archiveWatcher_->directories());
  if (archive_.isOpen()) {
    archiveWatcher_->addPath(QDir::current().absoluteFilePath(QString::fromStdString(archive_.name)));
    archiveWatcher_->addPath(QDir::currentPath());
  }
}

bool MainWindow::ArchiveChangedOnDisk() const {
  if (!archive_.isOpen()) return false;
  try {
    archive_.RequireUnchanged();
    return false;
  } catch (const FailureError&) {
    return true;
  }
}

// Our own writes leave the archive as the list knows it, so only another
// program's change is told.
void MainWindow::NoticeArchiveChange() {
  // A file replaced by a rename drops out of the watcher.
  const QString path = QDir::current().absoluteFilePath(QString::fromStdString(archive_.name));
  if (archive_.isOpen() && QFile::exists(path) && !archiveWatcher_->files().contains(path)) {
    archiveWatcher_->addPath(path);
  }
  // A command of ours that is writing shows the wait cursor; the archive is
  // as the list knows it once the command has ended.
  if (QApplication::overrideCursor()) {
    archiveCheck_->start();
    return;
  }
  if (!ArchiveChangedOnDisk() || archiveChangeTold_) return;
  archiveChangeTold_ = true;
  statusBar()->showMessage(QString::fromStdString(archive_.name) +
                           " changed on disk: the next command or Get Textures lists it again");
}

bool MainWindow::RelistIfChanged() {
  if (!ArchiveChangedOnDisk()) return false;
  const Outcome outcome = RelistKeepingSelection();
  statusBar()->showMessage(QString::fromStdString(archive_.name) +
                           " changed on disk, so it was listed again; choose the command again");
  if (outcome.failed()) messages_->Inform(outcome.message);
  return true;
}

// Lists the archive again under the same sort and filter, and selects the
// rows of the same names again.
Outcome MainWindow::RelistKeepingSelection() {
  const std::set<std::string> selected = SelectedNames();
  const std::string name = archive_.name;
  const Outcome outcome =
      textureRows_->Refill([&](TextureList& list) { return ScanArchive(name, list, archive_); });
  // The row the preview shows may lie elsewhere now.
  if (previewed_) {
    const std::string text = previewed_->text;
    previewed_.reset();
    for (int row = 0; row < textureRows_->RowCount() && !previewed_; ++row) {
      if (textureRows_->Row(row).text == text) previewed_ = textureRows_->Row(row);
    }
  }
  countLabel_->setText("Number of textures = " + QString::number(textureRows_->RowCount()));
  SelectByName(selected);
  AfterListing();
  return outcome;
}

std::set<std::string> MainWindow::SelectedNames() const {
  std::set<std::string> names;
  for (const int number : listedRows_->SelectedRows()) names.insert(listedRows_->Row(number).text);
  return names;
}

void MainWindow::SelectByName(const std::set<std::string>& names) {
  if (names.empty()) return;
  // One range per run of selected lines, as few as the lines allow.
  QItemSelection selection;
  QAbstractItemModel* model = textureList_->model();
  const int lines = model->rowCount();
  const auto chosen = [&](int line) {
    return names.count(model->index(line, 0).data().toString().toLatin1().toStdString()) > 0;
  };
  for (int first = 0; first < lines; ++first) {
    if (!chosen(first)) continue;
    int last = first;
    while (last + 1 < lines && chosen(last + 1)) ++last;
    selection.select(model->index(first, 0), model->index(last, model->columnCount() - 1));
    first = last;
  }
  textureList_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!selection.isEmpty()) {
    textureList_->selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    RowsView()->scrollTo(selection.first().topLeft());
  }
}

}  // namespace pluckor
