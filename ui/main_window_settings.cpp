// What the window remembers between runs, in QSettings: its size and
// place, its panels, the list's columns and sort, the folders, the archive,
// the format and the view.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTreeView>

#include "archive/scan.h"
#include "ui/archive_bar.h"
#include "ui/main_window.h"
#include "ui/rows_area.h"

namespace pluckor {
namespace {

// Staying below ten keeps each entry's number a single digit, which UpdateRecentMenu makes its
// access key.
constexpr int kRecentFolders = 8;

// The archive of `folder` to name in the box: the one named last when it
// is there, else the first of CH.PAC and CH2.PAC that is.
QString ArchiveIn(const QString& folder, const QString& last) {
  // The order is the preference, as the first name found wins. With CH2.PAC as the last one the
  // list is CH2.PAC, CH.PAC, CH2.PAC; the repeat does no harm.
  QStringList names;
  if (!last.isEmpty() && last != ArchiveBar::kPlaceholderName) names << last;
  names << QString::fromStdString(kChArchiveName) << QString::fromStdString(kCh2ArchiveName);
  for (const QString& name : names) {
    const std::string onDisk = OnDiskName(QDir(folder).filePath(name).toStdString());
    // A folder bearing the archive's name does not count. The name returned is the one OnDiskName
    // gave, not the one asked for.
    if (QFileInfo(QString::fromStdString(onDisk)).isFile()) return QFileInfo(QString::fromStdString(onDisk)).fileName();
  }
  return {};
}

}  // namespace

bool HoldsAnArchive(const QString& folder) { return !ArchiveIn(folder, {}).isEmpty(); }

// The working folder must be set before this runs, since the export folder and the archive are
// both looked up by the current path.
void MainWindow::ReadSettings() {
  QSettings settings;
  // On a first run the key is missing and the array empty; the window then keeps the size it was
  // built with.
  if (const QByteArray geometry = settings.value("window/geometry").toByteArray(); !geometry.isEmpty()) {
    restoreGeometry(geometry);
  }
  restoreState(settings.value("window/state").toByteArray());
  if (const QByteArray header = settings.value("list/header").toByteArray(); !header.isEmpty()) {
    rowsArea_->list().header()->restoreState(header);
  }
  // Anything but "png", a missing value included, means BMP.
  SetFormat(settings.value("format").toString() == "png" ? ImageFormat::kPng : ImageFormat::kBmp);
  exportFolders_ = settings.value("export/folders").toMap();
  // Looks into the map read on the line above, so the two must stay in this order.
  exportFolder_ = ExportFolderOf(QDir::currentPath());
  packFolder_ = settings.value("pack/folder").toString();
  ShowGallery(settings.value("view/gallery", false).toBool());
  recentFolders_ = settings.value("folder/recent").toStringList();
  UpdateRecentMenu();
  const QString archive = ArchiveIn(QDir::currentPath(), settings.value("archive/last").toString());
  if (!archive.isEmpty()) bar_->SetArchiveText(archive);
}

void MainWindow::WriteSettings() const {
  QSettings settings;
  settings.setValue("window/geometry", saveGeometry());
  settings.setValue("window/state", saveState());
  settings.setValue("list/header", rowsArea_->list().header()->saveState());
  settings.setValue("format", format_ == ImageFormat::kPng ? "png" : "bmp");
  settings.setValue("export/folders", exportFolders_);
  settings.setValue("pack/folder", packFolder_);
  settings.setValue("view/gallery", rowsArea_->galleryChosen());
  settings.setValue("folder/last", QDir::currentPath());
  settings.setValue("folder/recent", recentFolders_);
  // This can be the placeholder text; ArchiveIn skips it when it is read back.
  settings.setValue("archive/last", bar_->ArchiveText());
}

std::string MainWindow::ExportFolderOf(const QString& folder) const {
  // A folder with no entry gives an empty string. The path is made absolute to match the keys
  // RememberExportFolder inserts.
  return exportFolders_.value(QDir(folder).absolutePath()).toString().toStdString();
}

void MainWindow::RememberExportFolder(const std::string& exportFolder) {
  exportFolder_ = exportFolder;
  exportFolders_.insert(QDir::currentPath(), QString::fromStdString(exportFolder));
}

// Opens the settings itself and needs no member, so it does not depend on ReadSettings having run.
QString MainWindow::LastFolder() { return QSettings().value("folder/last").toString(); }

void MainWindow::RememberFolder(const QString& folder) {
  // One absolute form per folder lets removeAll find the earlier entry: remembering C in A, B, C
  // gives C, A, B. A ninth folder pushes out the oldest.
  const QString path = QDir(folder).absolutePath();
  recentFolders_.removeAll(path);
  recentFolders_.prepend(path);
  while (recentFolders_.size() > kRecentFolders) recentFolders_.removeLast();
  UpdateRecentMenu();
}

void MainWindow::UpdateRecentMenu() {
  recentMenu_->clear();
  for (int at = 0; at < recentFolders_.size(); ++at) {
    const QString folder = recentFolders_[at];
    // The first entry reads "&1" and its path. The path is filled in last, so a percent sign in it
    // is not taken for a placeholder.
    QAction* open = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(at + 1).arg(QDir::toNativeSeparators(folder)));
    open->setToolTip(folder);
    // The folder is captured by value because the local ends with each turn of the loop, long
    // before the action is triggered.
    connect(open, &QAction::triggered, this, [this, folder] { OpenFolder(folder); });
  }
  recentMenu_->setEnabled(!recentFolders_.isEmpty());
}

void MainWindow::OpenFolder(const QString& folder) {
  if (!SetWorkingFolder(folder)) {
    messages_->Inform("Cannot open the folder " + folder.toStdString());
    return;
  }
  // Only the placeholder is replaced; an archive name already in the box stays, even if the new
  // folder lacks that file.
  if (bar_->ArchiveText() == ArchiveBar::kPlaceholderName) {
    const QString archive = ArchiveIn(QDir::currentPath(), {});
    if (!archive.isEmpty()) bar_->SetArchiveText(archive);
  }
}

}  // namespace pluckor
