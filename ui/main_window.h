#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/scan.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "texture/image_format.h"

class QAbstractItemModel;
class QAbstractItemView;
class QComboBox;
class QFileSystemWatcher;
class QMenu;
class QTimer;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace pluckor {

class ListedTextures;
class AnchorLayout;
class GalleryView;
class MessageBoxes;
class PreviewControls;
class PreviewPane;
class ShownRowsModel;
class TextureListModel;
class WatchedFiles;

// Form1, the one window: the archive name, the texture list with its preview
// pane, the alpha box and the menus, each wired to its command. It works in
// the process's working folder, which its caption names.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Shows every message in a message box.
  MainWindow();
  // Hands every message to `messages`, which must outlive the window.
  explicit MainWindow(Messages& messages);
  ~MainWindow() override;

  // Makes `folder` the working folder of every command and empties the list,
  // whose rows belong to the folder before. False, with nothing changed,
  // when the folder cannot be entered.
  bool SetWorkingFolder(const QString& folder);

  // The rows as the list shows them, sorted and filtered, and the selection
  // in them: a second view of the rows shares both with the list.
  QAbstractItemModel& ShownRows() const;
  QItemSelectionModel& RowSelection() const;
  // The list as the commands read it.
  const ListedTextures& ListedRows() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildList(QWidget* client);
  void BuildMenus();
  void PlaceCentred();
  void ShowFolderInCaption();

  void GetTextures();
  // Scans the archive the name box names into the list, showing only a
  // failure.
  void ListArchive();
  void ExportSelectedTextures();
  void ExportAllTextures();
  void ImportTextures();
  // Export → Texture Pack… and Import → Apply Texture Pack…: each asks for
  // its files, then runs the command.
  void WriteTexturePack();
  void ApplyTexturePackFile();
  void SaveToText();
  void ChangeAlpha();
  void UndoLastWrite();
  void ListKeepingSelection();
  void Preview();
  void ClosePreview();
  void ChooseFolder();
  void ChooseExportFolder();

  void ShowListMode();
  // The name in Combo1, spelt as the file on disk is.
  std::string ArchiveName() const;
  bool RefusesForeignArchive();
  // The edit loop (main_window_edit_loop.cpp): the gallery, browsing in the
  // preview, Edit in Editor, watched files, the archive changed on disk.
  void BuildEditLoop(QWidget* client, AnchorLayout& layout, QRect listPlace);
  void BuildEditLoopMenus(QMenu* exportMenu, QMenu* writeBackMenu);
  void BuildViewMenu();
  // The list or the gallery, whichever View shows.
  QAbstractItemView* RowsView() const;
  void ShowGallery(bool on);
  void BrowseRows(int step);
  void EditInEditor();
  void WatchFiles(bool on);
  void RepaintWrittenRow(const QString& rowText);
  void AfterListing();
  bool ArchiveChangedOnDisk() const;
  void NoticeArchiveChange();
  // Before a command: when another program changed the listed archive, lists
  // it again and returns true; the command then does not run.
  bool RelistIfChanged();
  Outcome RelistKeepingSelection();
  std::set<std::string> SelectedNames() const;
  void SelectByName(const std::set<std::string>& names);

  // Runs a command under the wait cursor, with a progress dialog once it
  // takes long, and shows its failure, if any.
  void Run(const std::function<Outcome(Messages&)>& command);
  // Runs a command as Run does, without showing how it ended.
  Outcome Execute(const std::function<Outcome(Messages&)>& command);
  void Show(const Outcome& outcome);
  // What the last command did besides its own sentence, under the client
  // area, one note after the other.
  void SetStatusLine(const std::vector<std::string>& notes);

  std::unique_ptr<MessageBoxes> messageBoxes_;
  Messages* messages_;
  ArchiveBytes archive_;
  ImageFormat format_ = ImageFormat::kBmp;  // what Export writes and Import reads
  // Where Export writes and Import reads, until the window closes; empty is
  // the working folder.
  std::string exportFolder_;

  TextureListModel* textureRows_ = nullptr;
  ShownRowsModel* shownRows_ = nullptr;
  std::unique_ptr<ListedTextures> listedRows_;
  QTreeView* textureList_ = nullptr;
  PreviewPane* preview_ = nullptr;
  PreviewControls* previewControls_ = nullptr;
  QComboBox* archiveNameBox_ = nullptr;
  QPushButton* changeAlphaButton_ = nullptr;
  QLineEdit* alphaEdit_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QLabel* alphaRangeLabel_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLabel* statusLine_ = nullptr;

  GalleryView* gallery_ = nullptr;
  bool galleryChosen_ = false;
  QAction* listAction_ = nullptr;
  QAction* galleryAction_ = nullptr;
  QAction* watchAction_ = nullptr;
  WatchedFiles* watchedFiles_ = nullptr;
  QFileSystemWatcher* archiveWatcher_ = nullptr;
  QTimer* archiveCheck_ = nullptr;
  bool archiveChangeTold_ = false;
  std::optional<TextureRow> previewed_;  // the row the preview shows
};

}  // namespace pluckor
