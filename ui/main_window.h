#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/scan.h"
#include "commands/apply_command.h"
#include "commands/edit_command.h"
#include "commands/import_command.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "texture/file_names.h"
#include "texture/image_format.h"

class QAbstractItemModel;
class QItemSelectionModel;
class QMenu;
class QMimeData;
class QTimer;

namespace pluckor {

class ArchiveBar;
class ArchivePresence;
class ArchiveWatcher;
class GuideWindow;
class HistoryPanel;
class CommandRunner;
class DragFolders;
class ListedTextures;
class LoggedMessages;
class MessageBoxes;
class MessagesPanel;
class RowCopies;
class StatusLine;
class RowsArea;
class WatchedFiles;

// Whether `folder` holds CH.PAC or CH2.PAC, in any letter case.
bool HoldsAnArchive(const QString& folder);

// The one window: the archive name and the controls along the top, the
// rows (list, gallery or preview) under them, the menus and the status
// line. It builds the menus and places the parts, which talk to it through
// signals; each command of the menus is one of its slots. It works in the
// process's working folder, which its caption names.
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

  // The folder the window worked in when it closed last, if any.
  static QString LastFolder();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateParts();
  void CreateActions();
  void PlaceOnScreen();
  void FitIntoScreen();
  void FitHistoryIntoScreen();
  // What the window remembers (main_window_settings.cpp).
  void ReadSettings();
  void WriteSettings() const;
  void RememberFolder(const QString& folder);
  // The export folder remembered for the working folder `folder`.
  std::string ExportFolderOf(const QString& folder) const;
  void RememberExportFolder(const std::string& exportFolder);
  void UpdateRecentMenu();
  // Folder → Choose Folder… or Recent: works there, naming its archive.
  void OpenFolder(const QString& folder);
  void SetFormat(ImageFormat format);
  // Help, the clipboard, Show in Folder, drops, the rows' tooltips
  // (main_window_desktop.cpp).
  void CreateDesktopActions();
  void ShowGuide();
  void ShowAbout();
  void CopyImage();
  void ShowInFolder();
  QString RowToolTip(int modelRow);
  void ChooseImportFolder();
  const std::string& ImportFolder() const;
  void ImportDropped(const QStringList& files);
  QMimeData* DragRowsOut(const std::vector<int>& modelRows);
  void ShowFolderInCaption();

  // The commands.
  void GetTextures();
  // Scans the archive the name box names into the list, showing only a
  // failure; true when it listed the archive.
  bool ListArchive();
  void ExportSelectedTextures();
  void ExportAllTextures();
  void ImportTextures();
  // Export → Texture Pack… and Write Back → Apply Texture Pack…: each asks
  // for its files, then runs the command; Apply shows its plan first.
  void WriteTexturePack();
  void ApplyTexturePackFile();
  // Selects the conflicting rows of `lines` and asks whether to write the
  // others.
  bool AskToApplyOthers(const std::vector<PlanLine>& lines);
  void SelectCopies();
  void SaveToText();
  void ChangeAlpha();
  void UndoLastWrite();
  void CutDamagedJournal();
  void UndoToHere(int number);
  // History → Undo This Command: command `number` alone.
  void AddUndoThisCommand();
  void UndoThisCommand(int number);
  void UpdateUndo();
  void Preview();
  void ClosePreview();
  void ChooseFolder();
  void ChooseExportFolder();
  void ShowGallery(bool on);
  void BrowseRows(int step);
  void EditInEditor();
  void WatchFiles(bool on);

  // The name in the name box, spelt as the file on disk is.
  std::string ArchiveName() const;
  QString PackFolder() const;
  bool RefusesForeignArchive();
  void RepaintWrittenRow(const QString& rowText);
  void AfterListing();
  // After an undo: lists the archive again without a box of its own, the
  // rows selected before selected again, or keeps the list as it is when
  // the archive still lists as it shows.
  void ListKeepingSelection();
  bool ListsAsShown();
  // Before a command: when another program changed the listed archive, lists
  // it again and returns true; the command then does not run.
  bool RelistIfChanged();
  Outcome RelistKeepingSelection();
  void ShowCount();

  // Runs a command (see CommandRunner) and shows its failure, if any.
  void Run(const std::function<Outcome(Messages&)>& command);
  Outcome Execute(const std::function<Outcome(Messages&)>& command);
  void Show(const Outcome& outcome);
  void NoteFilesWritten(const Outcome& outcome, const std::vector<int>& rows);
  void ShowInLine(const Outcome& outcome);
  // A line of the window's own on the status line and in the panel.
  void Note(const QString& text);

  std::unique_ptr<MessageBoxes> messageBoxes_;
  std::unique_ptr<LoggedMessages> loggedMessages_;
  Messages* messages_;
  ArchiveBytes archive_;
  ImageFormat format_ = ImageFormat::kBmp;  // what Export writes and Import reads
  // Whether Format was picked since the window opened: Edit in Editor
  // writes PNG, which every editor shows upright with its alpha, unless BMP
  // was.
  bool formatChosen_ = false;
  // Where Export writes and Import reads in the working folder; empty is
  // the working folder itself. Each game folder has its own, so that files
  // left for one game's archive are never taken for another's.
  std::string exportFolder_;
  QVariantMap exportFolders_;  // by the working folder's absolute path
  // The files that this window wrote or opened for each archive's rows.
  FilesWritten filesWritten_;
  // Where Import reads, once Import From… picked it; else the export folder.
  std::optional<std::string> importFolder_;
  QString packFolder_;  // where the pack dialogs start; empty is the working folder
  QStringList recentFolders_;  // newest first

  CommandRunner* runner_ = nullptr;
  ArchiveBar* bar_ = nullptr;
  RowsArea* rowsArea_ = nullptr;
  WatchedFiles* watchedFiles_ = nullptr;
  RowCopies* copies_ = nullptr;
  ArchiveWatcher* archiveWatcher_ = nullptr;
  // History looks at the journal again this long after another command held
  // the archive's lock.
  static constexpr std::chrono::milliseconds kHistoryRetry{250};
  QTimer* historyRetry_ = nullptr;
  ArchivePresence* presence_ = nullptr;
  // What the last command did besides its own sentence, under the rows.
  StatusLine* statusLine_ = nullptr;
  MessagesPanel* messagesPanel_ = nullptr;
  // The journal's commands; other parts add their buttons to it.
  HistoryPanel* historyPanel_ = nullptr;

  // The menus that other parts add to.
  QMenu* exportMenu_ = nullptr;
  QMenu* writeBackMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* undoMenu_ = nullptr;
  QAction* undoAction_ = nullptr;
  QAction* cutJournalAction_ = nullptr;
  // The menu of the rows and of the picture.
  QMenu* rowsMenu_ = nullptr;
  QAction* listAction_ = nullptr;
  QAction* galleryAction_ = nullptr;
  QAction* watchAction_ = nullptr;
  QAction* everyCopyAction_ = nullptr;  // Write Back → Every Copy
  WriteBack WriteBackChosen() const;
  QAction* formatBmp_ = nullptr;
  QAction* formatPng_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  bool placed_ = false;
  QAction* copyImage_ = nullptr;
  QAction* showInFolder_ = nullptr;
  GuideWindow* guide_ = nullptr;
  // The file of each row, for its tooltip, read once per format and listing.
  struct RowFiles {
    ImageFormat format;
    RowFileNames names;
    std::vector<int> numbers;  // by model row
  };
  std::optional<RowFiles> fileNames_;
  // Where rows dragged out are exported: the file manager copies from
  // there after the drop.
  std::unique_ptr<DragFolders> dragFolders_;
};

}  // namespace pluckor
