// The window's edit loop: the gallery, browsing in the preview, Edit in
// Editor, watched files written back on save, and the listed archive changed
// on disk by another program.

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QStringList>
#include <QTreeView>
#include <set>

#include "commands/command_text.h"
#include "commands/edit_command.h"
#include "commands/preview_command.h"
#include "commands/scan_command.h"
#include "ui/archive_presence.h"
#include "ui/archive_watcher.h"
#include "ui/editor_launch.h"
#include "ui/gallery_view.h"
#include "ui/listed_textures.h"
#include "ui/main_window.h"
#include "ui/preview_pane.h"
#include "ui/rows_area.h"
#include "ui/shown_rows_model.h"
#include "ui/texture_list_model.h"
#include "ui/watched_files.h"

namespace pluckor {

void MainWindow::ShowGallery(bool on) {
  (on ? galleryAction_ : listAction_)->setChecked(true);
  rowsArea_->ChooseGallery(on);
}

void MainWindow::BrowseRows(int step) {
  if (!rowsArea_->previewing() || RelistIfChanged()) return;
  QItemSelectionModel& selection = rowsArea_->selection();
  const QModelIndex current = selection.currentIndex();
  const int line = current.isValid() ? current.row() + step : 0;
  if (line < 0 || line >= rowsArea_->shown().rowCount()) return;
  const QModelIndex next = rowsArea_->shown().index(line, 0);
  selection.setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  PreviewPane& pane = rowsArea_->pane();
  const int zoom = pane.zoom();
  pane.ClearImage();
  Preview();
  pane.SetZoom(zoom);
}

void MainWindow::EditInEditor() {
  const ImageFormat format = formatChosen_ ? format_ : ImageFormat::kPng;
  RelistIfChanged();
  if (rowsArea_->rows().RowCount() == 0) {
    messages_->Inform("List Empty!");
    return;
  }
  EditFiles edit;
  Run([&](Messages& messages) {
    edit = PrepareEditFiles(rowsArea_->listed(), rowsArea_->listed().SelectedRows(), archive_, messages, format,
                            exportFolder_, filesWritten_);
    return edit.outcome.failed() ? edit.outcome : Outcome::Completed();
  });
  if (edit.outcome.failed() || edit.outcome.kind == Outcome::Kind::kCancelled) return;
  if (edit.rows.empty()) {
    Note(edit.strangers.empty() ? QStringLiteral("Edit in Editor: select the rows to edit first")
                                : QString::fromStdString(EditingLine(edit, archive_.name)));
    return;
  }
  // Each file opened is this archive's from now on, edited or not.
  filesWritten_.Add(archive_.name, rowsArea_->listed(), edit.rows, format, exportFolder_);
  watchedFiles_->Watch(rowsArea_->listed(), edit.rows, format, exportFolder_);
  watchAction_->setChecked(true);
  QStringList files;
  for (const std::string& file : edit.files) files << QString::fromStdString(file);
  // The desktop opens each file on its own; many at once are asked about.
  constexpr int kFilesOpenedUnasked = 10;
  if (qEnvironmentVariableIsEmpty("PLUCKOR_EDITOR") && files.size() > kFilesOpenedUnasked &&
      !messages_->ConfirmOkCancel("Open " + std::to_string(files.size()) +
                                  " files, each in the desktop's application for it? They are watched either way.")) {
    Note(QString::fromStdString(EditingLine(edit, archive_.name)));
    return;
  }
  const QString failure = OpenInEditor(files);
  Note(failure.isEmpty() ? QString::fromStdString(EditingLine(edit, archive_.name)) : failure);
}

void MainWindow::WatchFiles(bool on) {
  if (!on) {
    watchedFiles_->Stop();
    Note("Watching stopped");
    return;
  }
  RelistIfChanged();
  const std::vector<int> rows = rowsArea_->listed().SelectedRows();
  if (rows.empty()) {
    watchAction_->setChecked(watchedFiles_->active());
    Note("Watch Files: select the rows whose files to watch first");
    return;
  }
  watchedFiles_->Watch(rowsArea_->listed(), rows, format_, exportFolder_);
  const std::size_t count = watchedFiles_->Files().size();
  Note("Watching " + QString::number(count) + (count == 1 ? " file" : " files") + " in " +
                           QString::fromStdString(FolderName(exportFolder_)) + "; each save is written into " +
                           QString::fromStdString(archive_.name));
}

// The archive holds new bytes for the row: what shows it is painted again.
void MainWindow::RepaintWrittenRow(const QString& rowText) {
  const std::string text = rowText.toLatin1().toStdString();
  const TextureListModel& rows = rowsArea_->rows();
  for (int row = 0; row < rows.RowCount(); ++row) {
    if (rows.Row(row).text == text) rowsArea_->gallery().Refresh(rows.Row(row));
  }
  const std::optional<TextureRow>& previewed = rowsArea_->previewed();
  if (!rowsArea_->previewing() || !previewed || previewed->text != text) return;
  PreviewPane& pane = rowsArea_->pane();
  const int zoom = pane.zoom();
  PreviewRow(*previewed, archive_, [&pane](const TextureRecord& record) { pane.Paint(record); });
  pane.SetZoom(zoom);
}

// What the list shows after a scan: the gallery's thumbnails are of the old
// bytes, the watch looks its rows up again, and the archive is watched for
// changes by others.
void MainWindow::AfterListing() {
  rowsArea_->gallery().RefreshAll();
  if (watchedFiles_->active()) {
    if (watchedFiles_->archiveName() == archive_.name) {
      watchedFiles_->Rebind(rowsArea_->listed());
    } else {
      // Named before the watch forgets it.
      const QString watched = QString::fromStdString(watchedFiles_->archiveName());
      watchedFiles_->Stop();
      watchAction_->setChecked(false);
      Note("Watching stopped: the list now shows " +
                               (archive_.isOpen() ? QString::fromStdString(archive_.name) : QStringLiteral("no archive")) +
                               ", not " + watched);
    }
  }
  archiveWatcher_->Follow();
  presence_->Follow(archive_.isOpen() ? QDir::current().absoluteFilePath(QString::fromStdString(archive_.name)) : QString(),
                    QString::fromStdString(archive_.name));
}

bool MainWindow::RelistIfChanged() {
  if (!archiveWatcher_->ChangedOnDisk()) return false;
  const Outcome outcome = RelistKeepingSelection();
  Note(QString::fromStdString(archive_.name) +
                           " changed on disk, so it was listed again; choose the command again");
  if (outcome.failed()) messages_->Inform(outcome.message);
  return true;
}

// Lists the archive again under the same sort and filter, and selects the
// rows of the same names again.
Outcome MainWindow::RelistKeepingSelection() {
  const std::set<std::string> selected = rowsArea_->SelectedNames();
  const std::string name = archive_.name;
  const Outcome outcome =
      rowsArea_->rows().Refill([&](TextureList& list) { return ScanArchive(name, list, archive_); });
  // The row the preview shows may lie elsewhere now.
  rowsArea_->FindPreviewedAgain();
  ShowCount();
  rowsArea_->SelectByName(selected);
  AfterListing();
  return outcome;
}

}  // namespace pluckor
