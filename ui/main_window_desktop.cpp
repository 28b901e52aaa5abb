// What every desktop program has: Help with the guide and About, the
// clipboard, Show in Folder, files dropped on the window, tooltips on the
// rows, rows dragged out as files, and folders for Export and Import said
// on the status line.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <map>

#include "app/version.h"
#include "commands/command_text.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "texture/file_names.h"
#include "ui/archive_bar.h"
#include "ui/archive_watcher.h"
#include "ui/drag_folders.h"
#include "ui/gallery_view.h"
#include "ui/guide_window.h"
#include "ui/listed_textures.h"
#include "ui/main_window.h"
#include "ui/preview_pane.h"
#include "ui/row_copies.h"
#include "ui/rows_area.h"
#include "ui/shown_rows_model.h"
#include "ui/texture_image.h"
#include "ui/texture_list_model.h"

namespace pluckor {
namespace {

QString Native(const std::string& folder) {
  return QDir::toNativeSeparators(QString::fromStdString(FolderName(folder)));
}

std::optional<ImageFormat> FormatOf(const QString& file) {
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix == "bmp") return ImageFormat::kBmp;
  if (suffix == "png") return ImageFormat::kPng;
  return std::nullopt;
}

}  // namespace

void MainWindow::CreateDesktopActions() {
  // Before Quit, which stays last.
  auto* help = new QMenu("&Help", menuBar());
  menuBar()->insertMenu(menuBar()->findChild<QAction*>("Quit"), help);
  help->setObjectName("Help");
  help->menuAction()->setObjectName("Help");
  QAction* guide = help->addAction("&Guide", this, &MainWindow::ShowGuide);
  guide->setObjectName("Guide");
  guide->setShortcut(QKeySequence::HelpContents);
  QAction* about = help->addAction("&About Tavrik Texture Pluckor", this, &MainWindow::ShowAbout);
  about->setObjectName("About");

  // Ctrl+C copies the picture, in the preview and in the rows alike.
  copyImage_ = new QAction("&Copy Image", this);
  copyImage_->setObjectName("CopyImage");
  copyImage_->setShortcut(QKeySequence::Copy);
  copyImage_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  copyImage_->setToolTip("Copies the texture to the clipboard as a picture");
  connect(copyImage_, &QAction::triggered, this, &MainWindow::CopyImage);
  rowsArea_->addAction(copyImage_);
  showInFolder_ = new QAction("Show in &Folder", this);
  showInFolder_->setObjectName("ShowInFolder");
  showInFolder_->setToolTip("Opens the folder that Export writes the row's file into");
  connect(showInFolder_, &QAction::triggered, this, &MainWindow::ShowInFolder);
  rowsMenu_->addAction(copyImage_);
  rowsMenu_->addAction(showInFolder_);

  setAcceptDrops(true);
  dragFolders_ = std::make_unique<DragFolders>();
  rowsArea_->rows().SetToolTips([this](int row) { return RowToolTip(row); });
  rowsArea_->rows().SetDragData([this](const std::vector<int>& rows) { return DragRowsOut(rows); });
  // The numbers of the rows follow the sort and the listing.
  const auto forgetFiles = [this] { fileNames_.reset(); };
  connect(&rowsArea_->shown(), &QAbstractItemModel::modelReset, this, forgetFiles);
  connect(&rowsArea_->shown(), &QAbstractItemModel::layoutChanged, this, forgetFiles);
  for (QMenu* menu : menuBar()->findChildren<QMenu*>()) menu->setToolTipsVisible(true);
  rowsMenu_->setToolTipsVisible(true);
}

void MainWindow::ShowGuide() {
  if (!guide_) guide_ = new GuideWindow(this);
  guide_->show();
  guide_->raise();
  guide_->activateWindow();
}

void MainWindow::ShowAbout() {
  auto* about = new QMessageBox(QMessageBox::NoIcon, "About Tavrik Texture Pluckor",
                                QStringLiteral("<p><b>Tavrik Texture Pluckor</b> %1</p>"
                                               "<p>Lists, previews, exports and imports the textures of CH.PAC and "
                                               "CH2.PAC.</p><p>Licence: GNU General Public License, version 3 or "
                                               "later.</p><p>Built with %2; running on Qt %3.</p>")
                                    .arg(kVersion, kLibraries, qVersion()),
                                QMessageBox::Ok, this);
  about->setObjectName("AboutBox");
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->open();
}

// The previewed texture, or the current row's.
void MainWindow::CopyImage() {
  std::optional<TextureRow> row = rowsArea_->previewing() ? rowsArea_->previewed() : std::nullopt;
  const QModelIndex current = rowsArea_->selection().currentIndex();
  if (!row && current.isValid()) row = rowsArea_->rows().Row(rowsArea_->shown().mapToSource(current).row());
  if (!row) {
    Note("Copy Image: choose a row first");
    return;
  }
  const QImage image = TextureImage(archive_, *row);
  if (image.isNull()) {
    Note(QString::fromLatin1(row->text.data(), static_cast<qsizetype>(row->text.size())) +
         ": its record cannot be painted, so nothing was copied");
    return;
  }
  QApplication::clipboard()->setImage(image);
  Note(QStringLiteral("%1 copied to the clipboard: %2 \u00d7 %3")
           .arg(QString::fromLatin1(row->text.data(), static_cast<qsizetype>(row->text.size())))
           .arg(image.width())
           .arg(image.height()));
}

void MainWindow::ShowInFolder() {
  const QString folder = QDir(QString::fromStdString(FolderName(exportFolder_))).absolutePath();
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  Note("Showing " + QDir::toNativeSeparators(folder) + ", where Export writes the rows' files");
}

// Its size and palette, and where its file goes.
QString MainWindow::RowToolTip(int modelRow) {
  const TextureRow& row = rowsArea_->rows().Row(modelRow);
  QString tip = QStringLiteral("%1 \u00d7 %2, %3 colours").arg(row.width).arg(row.height).arg(row.colors);
  const ListedTextures& listed = rowsArea_->listed();
  if (!fileNames_ || fileNames_->format != format_) {
    fileNames_ = RowFiles{format_, RowFileNames(listed, FileExtension(format_)), {}};
    fileNames_->numbers.resize(static_cast<std::size_t>(listed.RowCount()));
    for (int number = 1; number <= listed.RowCount(); ++number) {
      fileNames_->numbers[static_cast<std::size_t>(listed.ModelRow(number))] = number;
    }
  }
  const std::string& file = fileNames_->names.For(fileNames_->numbers.at(static_cast<std::size_t>(modelRow)));
  tip += "\nExported as " + QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())) + " in " +
         Native(exportFolder_);
  if (const QString copies = copies_->Describe(modelRow); !copies.isEmpty()) tip += "\n" + copies;
  return tip;
}

void MainWindow::ChooseExportFolder() {
  const QString start = exportFolder_.empty() ? QDir::currentPath() : QString::fromStdString(exportFolder_);
  const QString folder = QFileDialog::getExistingDirectory(this, "Export To", start,
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (!folder.isEmpty()) {
    RememberExportFolder(folder.toStdString());
    fileNames_.reset();
  }
  Note("Export writes into " + Native(exportFolder_) + "; Import reads from " + Native(ImportFolder()));
}

void MainWindow::ChooseImportFolder() {
  const QString start = QString::fromStdString(FolderName(ImportFolder()));
  const QString folder = QFileDialog::getExistingDirectory(this, "Import From", start,
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (folder.isEmpty()) {
    Note("Import reads from " + Native(ImportFolder()));
    return;
  }
  importFolder_ = folder.toStdString();
  Note("Import reads from " + Native(*importFolder_));
  ImportTextures();
}

const std::string& MainWindow::ImportFolder() const { return importFolder_ ? *importFolder_ : exportFolder_; }

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Rows dragged out and back in would be imported over themselves.
  if (event->source() != nullptr || !event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile() || !FormatOf(url.toLocalFile())) return;
  }
  event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) files << url.toLocalFile();
  event->acceptProposedAction();
  ImportDropped(files);
}

// The rows' files as Export writes them in the chosen format, into a fresh
// folder of the window's own, for the file manager to copy where they are
// dropped.
QMimeData* MainWindow::DragRowsOut(const std::vector<int>& modelRows) {
  // As Export, never from a list that no longer tells where the records
  // lie. The archive is listed again once the view has drawn the rows it
  // drags, which a new listing would take from under it; the drag carries
  // nothing, and its end takes the mouse's release, which would otherwise
  // clear the selection the new listing keeps.
  if (archiveWatcher_->ChangedOnDisk()) {
    QTimer::singleShot(0, this, [this] { RelistIfChanged(); });
    return new QMimeData;
  }
  const std::optional<QString> folder = dragFolders_->Next();
  if (!folder) {
    Note("The rows cannot be dragged out: no folder could be made for their files in " +
         QDir::toNativeSeparators(QDir::tempPath()));
    return nullptr;
  }
  const ListedTextures& listed = rowsArea_->listed();
  std::vector<int> numberOf(static_cast<std::size_t>(listed.RowCount()));
  for (int number = 1; number <= listed.RowCount(); ++number) {
    numberOf[static_cast<std::size_t>(listed.ModelRow(number))] = number;
  }
  std::vector<int> numbers;
  for (int row : modelRows) numbers.push_back(numberOf.at(static_cast<std::size_t>(row)));
  std::sort(numbers.begin(), numbers.end());
  const Outcome outcome = Execute([&](Messages& messages) {
    return ExportSelected(listed, numbers, archive_, messages, format_, folder->toStdString());
  });
  if (outcome.kind != Outcome::Kind::kCompleted) {
    Show(outcome);
    return nullptr;
  }
  QList<QUrl> urls;
  for (const QFileInfo& file : QDir(*folder).entryInfoList(QDir::Files, QDir::Name)) {
    urls << QUrl::fromLocalFile(file.absoluteFilePath());
  }
  return dragFolders_->Offer(*folder, urls);
}

// Each file goes into the row whose file it is by name, with the checks of
// Import and as one command of the journal; the files come from one folder
// in one format, as Import reads them.
void MainWindow::ImportDropped(const QStringList& files) {
  if (files.isEmpty() || RefusesForeignArchive() || RelistIfChanged()) return;
  if (rowsArea_->rows().RowCount() == 0) {
    messages_->Inform("List Empty!");
    return;
  }
  const QString folder = QFileInfo(files.front()).absolutePath();
  const std::optional<ImageFormat> format = FormatOf(files.front());
  for (const QString& file : files) {
    if (QFileInfo(file).absolutePath() != folder || FormatOf(file) != format) {
      messages_->Inform("Drop the pictures of one folder and one format at a time: " + files.front().toStdString() +
                        " and " + file.toStdString() + " differ. Nothing was imported.");
      return;
    }
  }
  const ListedTextures& listed = rowsArea_->listed();
  const RowFileNames names(listed, FileExtension(*format));
  // Names are the archive's bytes, as the files on disk have them.
  std::map<std::string, int> numberOf;
  for (int number = 1; number <= listed.RowCount(); ++number) numberOf[names.For(number)] = number;
  std::vector<int> rows;
  for (const QString& file : files) {
    const auto row = numberOf.find(QFileInfo(file).fileName().toStdString());
    if (row == numberOf.end()) {
      messages_->Inform(QFileInfo(file).fileName().toStdString() + " is the file of no row of " + archive_.name +
                        ". Nothing was imported.");
      return;
    }
    rows.push_back(row->second);
  }
  std::sort(rows.begin(), rows.end());
  Run([&](Messages& messages) {
    return ImportSelected(listed, rows, archive_, messages, *format, folder.toStdString());
  });
  rowsArea_->gallery().RefreshAll();
}

}  // namespace pluckor
