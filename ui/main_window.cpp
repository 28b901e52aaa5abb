#include "ui/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "archive/journal_format.h"
#include "commands/alpha_command.h"
#include "commands/apply_command.h"
#include "commands/command_text.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/pack_command.h"
#include "commands/preview_command.h"
#include "commands/report_command.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "ui/archive_bar.h"
#include "ui/archive_presence.h"
#include "ui/archive_watcher.h"
#include "ui/command_runner.h"
#include "ui/drag_folders.h"
#include "ui/gallery_view.h"
#include "ui/listed_textures.h"
#include "ui/history_panel.h"
#include "ui/journal_entries.h"
#include "ui/menu_keys.h"
#include "ui/message_boxes.h"
#include "ui/messages_panel.h"
#include "ui/preview_pane.h"
#include "ui/row_copies.h"
#include "ui/rows_area.h"
#include "ui/shown_rows_model.h"
#include "ui/status_line.h"
#include "ui/texture_list_model.h"
#include "ui/watched_files.h"
#include "ui/window_icon.h"

namespace pluckor {
namespace {

const QString kCaption = QStringLiteral("Tavrik Texture Pluckor v.01");
// The client area's size at start, at one pixel per point of a 96-dot inch.
constexpr QSize kStartClient(586, 499);

}  // namespace

MainWindow::MainWindow() : messageBoxes_(std::make_unique<MessageBoxes>(this)), messages_(messageBoxes_.get()) {
  CreateParts();
  CreateActions();
  PlaceOnScreen();
  ReadSettings();
}

MainWindow::MainWindow(Messages& messages) : messages_(&messages) {
  CreateParts();
  CreateActions();
  PlaceOnScreen();
  ReadSettings();
}

// Closing hides the history panel while QWidget's destructor takes the
// children down, when this is no longer a MainWindow: its visibility must no
// longer reach UpdateUndo then.
MainWindow::~MainWindow() { disconnect(historyPanel_, nullptr, this, nullptr); }

void MainWindow::CreateParts() {
  setObjectName("MainWindow");
  setWindowIcon(WindowIcon());
  ShowFolderInCaption();
  // Every message goes into the panel too.
  messagesPanel_ = new MessagesPanel(this);
  messagesPanel_->hide();
  addDockWidget(Qt::BottomDockWidgetArea, messagesPanel_);
  loggedMessages_ = std::make_unique<LoggedMessages>(*messages_, *messagesPanel_);
  historyPanel_ = new HistoryPanel(this);
  historyPanel_->hide();
  addDockWidget(Qt::RightDockWidgetArea, historyPanel_);
  connect(historyPanel_, &HistoryPanel::undoToHere, this, &MainWindow::UndoToHere);
  AddUndoThisCommand();
  connect(historyPanel_, &QDockWidget::visibilityChanged, this, &MainWindow::UpdateUndo);
  historyRetry_ = new QTimer(this);
  historyRetry_->setSingleShot(true);
  historyRetry_->setInterval(kHistoryRetry);
  connect(historyRetry_, &QTimer::timeout, this, &MainWindow::UpdateUndo);
  // The panel widens the window, which must stay inside the screen.
  connect(historyPanel_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) QTimer::singleShot(0, this, &MainWindow::FitHistoryIntoScreen);
  });
  messages_ = loggedMessages_.get();
  runner_ = new CommandRunner(*messages_, this);

  // The controls along the top over the rows, with the margins of the
  // classic window.
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(16, 0, 9, 18);
  layout->setSpacing(10);
  bar_ = new ArchiveBar(client);
  rowsArea_ = new RowsArea(archive_, client);
  layout->addWidget(bar_);
  layout->addWidget(rowsArea_, 1);

  connect(bar_, &ArchiveBar::listRequested, this, &MainWindow::GetTextures);
  connect(bar_, &ArchiveBar::changeAlphaRequested, this, &MainWindow::ChangeAlpha);
  connect(bar_, &ArchiveBar::filterChanged, this, [this](const QString& text) {
    rowsArea_->shown().SetFilter(text.toLatin1().toStdString());
    rowsArea_->list().scrollTo(rowsArea_->list().currentIndex());
  });
  connect(bar_, &ArchiveBar::filterDone, this, [this] { rowsArea_->RowsView().setFocus(); });
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, bar_, &ArchiveBar::FocusFilter);
  connect(rowsArea_, &RowsArea::previewRequested, this, &MainWindow::Preview);
  connect(rowsArea_, &RowsArea::previewClosed, this, &MainWindow::ClosePreview);

  // Page Down / Up and Ctrl+Right / Left step through the rows in the
  // preview, in the list's order.
  const auto addStep = [this](QKeySequence keys, int step) {
    auto* shortcut = new QShortcut(keys, &rowsArea_->pane());
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step] { BrowseRows(step); });
  };
  addStep(QKeySequence(Qt::Key_PageDown), 1);
  addStep(QKeySequence(Qt::CTRL | Qt::Key_Right), 1);
  addStep(QKeySequence(Qt::Key_PageUp), -1);
  addStep(QKeySequence(Qt::CTRL | Qt::Key_Left), -1);

  watchedFiles_ = new WatchedFiles(archive_, *runner_, this);
  watchedFiles_->SetRelist([this](std::string& failure) -> const TextureList* {
    const Outcome outcome = RelistKeepingSelection();
    if (!outcome.failed()) return &rowsArea_->listed();
    failure = outcome.message;
    return nullptr;
  });
  connect(watchedFiles_, &WatchedFiles::eventLine, this, [this](const QString& line) { Note(line); });
  connect(watchedFiles_, &WatchedFiles::rowWritten, this, &MainWindow::RepaintWrittenRow);

  copies_ = new RowCopies(*rowsArea_, archive_, this);

  presence_ = new ArchivePresence(this);
  connect(presence_, &ArchivePresence::otherWindow, this, &MainWindow::Note);
  archiveWatcher_ = new ArchiveWatcher(archive_, *runner_, this);
  archiveWatcher_->Follow();
  connect(archiveWatcher_, &ArchiveWatcher::changedOnDisk, this, [this](const QString& name) {
    Note(name + " changed on disk: the next command or Get Textures lists it again");
  });

  // Tab goes along the top from left to right, the alpha box before its
  // button, then into the rows or the picture and the controls beside it.
  QWidget* previous = nullptr;
  const auto chain = [&](QWidget* next) {
    if (previous) setTabOrder(previous, next);
    previous = next;
  };
  for (QWidget* next : bar_->TabStops()) chain(next);
  for (QWidget* next : rowsArea_->TabStops()) chain(next);
  rowsArea_->list().setFocus();

  statusLine_ = new StatusLine(this);
  statusBar()->addWidget(statusLine_, 1);
  // What a command changed on disk may be the journal.
  connect(runner_, &CommandRunner::idle, this, &MainWindow::UpdateUndo);
  connect(bar_, &ArchiveBar::archiveTextChanged, this, [this] {
    archiveWatcher_->WatchJournalOf(ArchiveName());
    UpdateUndo();
  });
  connect(watchedFiles_, &WatchedFiles::rowWritten, this, &MainWindow::UpdateUndo);
  connect(archiveWatcher_, &ArchiveWatcher::filesChanged, this, &MainWindow::UpdateUndo);
}

// Every caption has an access key, shown underlined: Alt and the letter
// choose the item.
void MainWindow::CreateActions() {
  const auto addCommand = [this](auto* place, const char* name, const char* caption, auto command) {
    QAction* action = place->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, command);
    return action;
  };
  const auto addMenu = [this](const char* name, const char* caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
  };
  addCommand(menuBar(), "GetTextures", "&Get Textures", &MainWindow::GetTextures)
      ->setToolTip("Lists the textures of the archive named in the box");
  exportMenu_ = addMenu("Export", "&Export");
  QAction* exportSelected =
      addCommand(exportMenu_, "SingleTexture", "&Selected Textures", &MainWindow::ExportSelectedTextures);
  exportSelected->setToolTip("Writes one picture per selected row into the export folder");
  addCommand(exportMenu_, "AllTextures", "&All Textures", &MainWindow::ExportAllTextures)
      ->setToolTip("Writes one picture per row, selected or not");
  addCommand(exportMenu_, "TexturePack", "Texture &Pack\u2026", &MainWindow::WriteTexturePack);
  exportMenu_->addSeparator();
  addCommand(exportMenu_, "ExportTo", "Export &To\u2026", &MainWindow::ChooseExportFolder);
  QAction* edit = addCommand(exportMenu_, "EditInEditor", "Edit in &Editor", &MainWindow::EditInEditor);
  edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  edit->setToolTip("Writes the selected rows' pictures, opens them in the editor and writes each save back");
  QAction* import = addCommand(menuBar(), "Import", "&Import", &MainWindow::ImportTextures);
  import->setToolTip("Writes the selected rows' edited pictures back into the archive; Undo takes it back");

  // What else writes files back into the archive: saves as they happen, and
  // the textures of a pack. Import itself stays one click.
  writeBackMenu_ = addMenu("WriteBack", "&Write Back");
  addCommand(writeBackMenu_, "ImportFrom", "Import &From\u2026", &MainWindow::ChooseImportFolder)
      ->setToolTip("Picks the folder that Import reads from, then imports the selected rows from it");
  watchAction_ = addCommand(writeBackMenu_, "WatchFiles", "&Watch Files", &MainWindow::WatchFiles);
  watchAction_->setCheckable(true);
  // Import and the watch write each file into its row's copies too.
  everyCopyAction_ = addCommand(writeBackMenu_, "EveryCopy", "Every &Copy", [this](bool on) {
    watchedFiles_->SetWriteBack(on ? WriteBack::kEveryCopy : WriteBack::kSelectedRows);
  });
  everyCopyAction_->setCheckable(true);
  addCommand(writeBackMenu_, "ApplyTexturePack", "&Apply Texture Pack\u2026", &MainWindow::ApplyTexturePackFile);
  addCommand(menuBar(), "SaveToText", "&Save To Text", &MainWindow::SaveToText);

  QMenu* formatMenu = addMenu("Format", "Fo&rmat");
  auto* formats = new QActionGroup(formatMenu);
  const auto addFormat = [&](const char* name, const char* caption, ImageFormat format) {
    QAction* action = addCommand(formatMenu, name, caption, [this, format] {
      SetFormat(format);
      formatChosen_ = true;
    });
    action->setCheckable(true);
    action->setChecked(format == format_);
    formats->addAction(action);
    return action;
  };
  formatBmp_ = addFormat("FormatBmp", "&BMP", ImageFormat::kBmp);
  formatPng_ = addFormat("FormatPng", "&PNG", ImageFormat::kPng);

  viewMenu_ = addMenu("View", "&View");
  // Below the views, the panels.
  auto* views = new QActionGroup(viewMenu_);
  listAction_ = addCommand(viewMenu_, "ViewList", "&List\tCtrl+G", [this] { ShowGallery(false); });
  galleryAction_ = addCommand(viewMenu_, "ViewGallery", "&Gallery", [this] { ShowGallery(!rowsArea_->galleryChosen()); });
  for (QAction* action : {listAction_, galleryAction_}) {
    action->setCheckable(true);
    views->addAction(action);
  }
  listAction_->setChecked(true);
  viewMenu_->addSeparator();
  QAction* selectCopies = addCommand(viewMenu_, "SelectCopies", "Select &Copies", &MainWindow::SelectCopies);
  // One key goes back and forth; the list's item shows it without taking it.
  galleryAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  viewMenu_->addSeparator();
  QAction* messagesAction = messagesPanel_->toggleViewAction();
  messagesAction->setObjectName("ViewMessages");
  messagesAction->setText("&Messages");
  viewMenu_->addAction(messagesAction);
  QAction* historyAction = historyPanel_->toggleViewAction();
  historyAction->setObjectName("ViewHistory");
  historyAction->setText("&History");
  historyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  viewMenu_->addAction(historyAction);

  undoMenu_ = addMenu("UndoMenu", "&Undo");
  undoAction_ = addCommand(undoMenu_, "Undo", "Undo &Last Command", &MainWindow::UndoLastWrite);
  undoAction_->setShortcut(QKeySequence::Undo);
  undoAction_->setToolTip("Puts back the bytes that the last import, alpha change or pack wrote");
  cutJournalAction_ = addCommand(undoMenu_, "CutDamagedJournal", "Cut Damaged &Journal\u2026", &MainWindow::CutDamagedJournal);
  cutJournalAction_->setToolTip("Cuts the undo journal where it is damaged, so that the commands before it can be undone");
  QMenu* folderMenu = addMenu("FolderMenu", "&Folder");
  addCommand(folderMenu, "Folder", "&Choose Folder\u2026", &MainWindow::ChooseFolder)->setShortcut(QKeySequence::Open);
  recentMenu_ = folderMenu->addMenu("&Recent");
  recentMenu_->setObjectName("RecentFolders");
  // Last on the bar, as a window without a File menu has it.
  QAction* quit = addCommand(menuBar(), "Quit", "&Quit", &QWidget::close);
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  LetKeysIntoMenuBar(*menuBar());

  // The menu of the rows and of the picture.
  rowsMenu_ = new QMenu(this);
  rowsMenu_->setObjectName("RowsMenu");
  addCommand(rowsMenu_, "RowsPreview", "&Preview", &MainWindow::Preview);
  addCommand(rowsMenu_, "RowsExport", "&Export", &MainWindow::ExportSelectedTextures)
      ->setToolTip(exportSelected->toolTip());
  rowsMenu_->addAction(edit);
  rowsMenu_->addAction(import);
  rowsMenu_->addAction(selectCopies);
  connect(rowsArea_, &RowsArea::menuRequested, this, [this](const QPoint& where) { rowsMenu_->popup(where); });
  CreateDesktopActions();
  UpdateUndo();
}

// The window opens at its start size, or as large as the screen leaves
// room for, centred; it can be made as small as its controls allow.
void MainWindow::PlaceOnScreen() {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize chrome(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  // Room for the frame, which the window manager adds once the window shows.
  const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
  // Wide enough for every menu of the bar in the desktop's font.
  const QSize client = kStartClient.expandedTo(centralWidget()->minimumSizeHint())
                           .expandedTo(QSize(menuBar()->sizeHint().width(), 0));
  const QSize wanted = (client + chrome).boundedTo(available.size() - QSize(8, titleBar));
  resize(wanted);
  // Below the title bar, and above the screen's bottom edge.
  QRect place = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available);
  place.moveTop(std::max(place.top(), available.top() + titleBar));
  place.moveBottom(std::min(place.bottom(), available.bottom()));
  place.moveTop(std::max(place.top(), available.top()));
  move(place.topLeft());
}

// Once shown, the window and its frame are as large as they are: a window
// that came out taller or wider than the screen's room is made to fit it.
// A window manager frames the window a moment after it shows, so it is
// fitted again then.
void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (placed_) return;
  placed_ = true;
  QTimer::singleShot(0, this, &MainWindow::FitIntoScreen);
  QTimer::singleShot(300, this, &MainWindow::FitIntoScreen);
}

// History opens as wide as its buttons side by side need, as far as the
// screen has the room: the window widens for it, and stays inside the screen.
void MainWindow::FitHistoryIntoScreen() {
  if (!historyPanel_->isFloating()) {
    const int room = screen()->availableGeometry().width() - frameGeometry().width();
    const int widen = std::min(historyPanel_->WidthWithButtonsInARow() - historyPanel_->width(), room);
    if (widen > 0) {
      resize(width() + widen, height());
      resizeDocks({historyPanel_}, {historyPanel_->width() + widen}, Qt::Horizontal);
    }
  }
  FitIntoScreen();
}

void MainWindow::FitIntoScreen() {
  const QRect available = screen()->availableGeometry();
  const QSize over = (frameGeometry().size() - available.size()).expandedTo(QSize(0, 0));
  if (!over.isNull()) resize(size() - over);
  QRect frame(frameGeometry().topLeft(), frameGeometry().size() - over);
  frame.moveRight(std::min(frame.right(), available.right()));
  frame.moveBottom(std::min(frame.bottom(), available.bottom()));
  frame.moveLeft(std::max(frame.left(), available.left()));
  frame.moveTop(std::max(frame.top(), available.top()));
  if (frame.topLeft() != frameGeometry().topLeft()) move(frame.topLeft());
}

void MainWindow::ShowFolderInCaption() {
  setWindowTitle(kCaption + QStringLiteral(" \u2014 ") + QDir::toNativeSeparators(QDir::currentPath()));
}

bool MainWindow::SetWorkingFolder(const QString& folder) {
  if (!QDir::setCurrent(folder)) return false;
  // Another game folder's files are not this one's.
  exportFolder_ = ExportFolderOf(QDir::currentPath());
  importFolder_.reset();
  fileNames_.reset();
  rowsArea_->rows().Clear();
  archive_ = {};
  AfterListing();
  bar_->Count().clear();
  rowsArea_->ShowRows();
  rowsArea_->pane().ClearImage();
  ShowFolderInCaption();
  RememberFolder(QDir::currentPath());
  UpdateUndo();
  return true;
}

QAbstractItemModel& MainWindow::ShownRows() const { return rowsArea_->shown(); }

QItemSelectionModel& MainWindow::RowSelection() const { return rowsArea_->selection(); }

const ListedTextures& MainWindow::ListedRows() const { return rowsArea_->listed(); }

void MainWindow::ChooseFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, "Folder", QDir::currentPath(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (!folder.isEmpty()) OpenFolder(folder);
}

void MainWindow::SetFormat(ImageFormat format) {
  format_ = format;
  (format == ImageFormat::kPng ? formatPng_ : formatBmp_)->setChecked(true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  WriteSettings();
  QMainWindow::closeEvent(event);
}

QString MainWindow::PackFolder() const {
  return packFolder_.isEmpty() || !QFileInfo(packFolder_).isDir() ? QDir::currentPath() : packFolder_;
}

std::string MainWindow::ArchiveName() const { return OnDiskName(bar_->ArchiveText().toStdString()); }

// The list's offsets belong to the archive it was scanned from; written into
// another file they would damage it.
bool MainWindow::RefusesForeignArchive() {
  const std::string target = ArchiveName();
  if (rowsArea_->rows().RowCount() == 0 || target == archive_.name) return false;
  messages_->Inform("The list shows the textures of \"" + archive_.name + "\", but the archive name is now \"" +
                    target + "\". Nothing was written; choose Get Textures to list \"" + target + "\" first.");
  return true;
}

void MainWindow::Run(const std::function<Outcome(Messages&)>& command) { Show(Execute(command)); }

// Any command may have written: the copies are found again when next asked for.
Outcome MainWindow::Execute(const std::function<Outcome(Messages&)>& command) {
  copies_->Forget();
  return runner_->Execute(command);
}

namespace {

QString Joined(const std::vector<std::string>& lines, const QString& between) {
  QStringList joined;
  for (const std::string& line : lines) joined << QString::fromStdString(line);
  return joined.join(between);
}

// A damaged journal is cut from the Undo menu here.
Outcome InTheWindowsWords(const Outcome& outcome) {
  const bool damaged = std::any_of(outcome.failures.begin(), outcome.failures.end(),
                                   [](const Failure& failure) { return failure.kind == FailureKind::kJournalDamaged; });
  if (!damaged || outcome.closing.find("--drop-damaged") == std::string::npos) return outcome;
  return Outcome::Failed(outcome.failures, outcome.headline,
                         "To undo the commands before it, cut the journal there: Undo \u2192 Cut Damaged Journal\u2026");
}

}  // namespace

// A failure says everything in its box. Otherwise the box holds the
// command's own sentence alone and the status line what it did besides; an
// outcome with nothing to say leaves the line as it was.
void MainWindow::Show(const Outcome& outcome) {
  if (outcome.failed()) {
    statusLine_->SetWhole({});
    if (!outcome.message.empty()) messages_->Inform(InTheWindowsWords(outcome).message);
    return;
  }
  if (!outcome.headline.empty() || !outcome.notes.empty()) statusLine_->SetWhole(Joined(outcome.notes, "  \u00b7  "));
  if (!outcome.notes.empty()) messagesPanel_->Add(Joined(outcome.notes, "\n"));
  if (!outcome.headline.empty()) messages_->Inform(outcome.headline);
}

// As Show, with the command's own sentence on the status line in place of
// a box; a failure still has its box.
void MainWindow::ShowInLine(const Outcome& outcome) {
  if (outcome.failed()) {
    Show(outcome);
    return;
  }
  std::vector<std::string> lines = outcome.notes;
  if (!outcome.headline.empty()) lines.insert(lines.begin(), outcome.headline);
  statusLine_->SetWhole(Joined(lines, "  \u00b7  "));
  messagesPanel_->Add(Joined(lines, "\n"));
}

void MainWindow::Note(const QString& text) {
  statusLine_->SetWhole(text);
  messagesPanel_->Add(text);
}

void MainWindow::GetTextures() {
  bar_->Count().hide();
  if (bar_->ArchiveText() == ArchiveBar::kPlaceholderName) {
    messages_->Inform("Please select CH.PAC or CH2.PAC Filename");
    return;
  }
  rowsArea_->ShowRows();
  statusLine_->SetWhole({});
  // "Done!" only after a listing that went through; a failure has said all.
  if (ListArchive()) messages_->Inform("Done!");
  bar_->Count().show();
}

bool MainWindow::ListArchive() {
  // The box shows the name as the file has it, which every command then uses.
  bar_->SetArchiveText(QString::fromStdString(ArchiveName()));
  // The same archive, changed by another program, keeps its selected rows.
  const std::set<std::string> kept = ArchiveName() == archive_.name && archiveWatcher_->ChangedOnDisk()
                                         ? rowsArea_->SelectedNames()
                                         : std::set<std::string>{};
  const Outcome outcome = Execute([this](Messages& messages) {
    const auto progress = [&messages](int done, int total) { return messages.Progress(done, total); };
    return rowsArea_->rows().Refill(
        [&](TextureList& list) { return ScanArchive(ArchiveName(), list, archive_, progress); });
  });
  Show(outcome);
  rowsArea_->FitColumns();
  rowsArea_->SelectByName(kept);
  AfterListing();
  ShowCount();
  return !outcome.failed();
}

void MainWindow::ShowCount() {
  bar_->Count().setText("Number of textures = " + QString::number(rowsArea_->rows().RowCount()));
}

void MainWindow::ExportSelectedTextures() {
  if (RelistIfChanged()) return;
  const std::vector<int> rows = rowsArea_->listed().SelectedRows();
  const Outcome outcome = Execute([&](Messages& messages) {
    return ExportSelected(rowsArea_->listed(), rows, archive_, messages, format_, exportFolder_);
  });
  NoteFilesWritten(outcome, rows);
  Show(outcome);
}

void MainWindow::ExportAllTextures() {
  if (RelistIfChanged()) return;
  const Outcome outcome = Execute(
      [this](Messages& messages) { return ExportAll(rowsArea_->listed(), archive_, messages, format_, exportFolder_); });
  std::vector<int> rows(static_cast<std::size_t>(rowsArea_->listed().RowCount()));
  std::iota(rows.begin(), rows.end(), 1);
  NoteFilesWritten(outcome, rows);
  Show(outcome);
}

// Only an export that wrote every file makes them all this archive's.
void MainWindow::NoteFilesWritten(const Outcome& outcome, const std::vector<int>& rows) {
  if (outcome.kind == Outcome::Kind::kCompleted) {
    filesWritten_.Add(archive_.name, rowsArea_->listed(), rows, format_, exportFolder_);
  }
}

void MainWindow::ImportTextures() {
  // In preview mode the import acts on no row, so there is nothing to refuse.
  if (rowsArea_->previewing()) {
    Run([](Messages&) { return ImportInPreviewMode(); });
    return;
  }
  if (RefusesForeignArchive()) return;
  if (RelistIfChanged()) return;
  Run([this](Messages& messages) {
    return ImportSelected(rowsArea_->listed(), rowsArea_->listed().SelectedRows(), archive_, messages, format_,
                          ImportFolder(), nullptr, WriteBackChosen());
  });
  // The thumbnails were of the bytes before.
  rowsArea_->gallery().RefreshAll();
}

void MainWindow::WriteTexturePack() {
  if (RelistIfChanged()) return;
  // Without an untouched copy, the undo journal's bytes from before its
  // first command stand for it.
  const QString original = QFileDialog::getOpenFileName(
      this, "Untouched Copy of the Archive (Cancel: the changes since the journal began)", QDir::currentPath(),
      {}, nullptr, QFileDialog::DontUseNativeDialog);
  const QString pack = QFileDialog::getSaveFileName(this, "Texture Pack", QDir(PackFolder()).filePath("mod.zip"),
                                                    "Texture packs (*.zip)", nullptr, QFileDialog::DontUseNativeDialog);
  if (pack.isEmpty()) return;
  packFolder_ = QFileInfo(pack).absolutePath();
  Run([&](Messages& messages) {
    if (original.isEmpty()) return CreateTexturePackFromJournal(rowsArea_->listed(), archive_, pack.toStdString(), messages);
    return CreateTexturePack(rowsArea_->listed(), archive_, original.toStdString(), pack.toStdString(), messages);
  });
}

void MainWindow::SaveToText() {
  if (RelistIfChanged()) return;
  Run([this](Messages&) { return SaveListReport(rowsArea_->listed(), ArchiveName()); });
}

void MainWindow::ChangeAlpha() {
  if (RefusesForeignArchive()) return;
  if (RelistIfChanged()) return;
  Run([this](Messages& messages) {
    return ChangePaletteAlpha(rowsArea_->listed(), rowsArea_->listed().SelectedRows(), bar_->AlphaText().toStdString(),
                              archive_, messages);
  });
  rowsArea_->gallery().RefreshAll();
}

// The list and the copy of the archive are read again, so that they show
// the bytes that the undo put back; what it did goes to the status line,
// and only a failure opens a box.
void MainWindow::UndoLastWrite() {
  const Outcome outcome = Execute([&](Messages&) { return UndoLastCommand(ArchiveName()); });
  if (!outcome.failed()) ListKeepingSelection();
  ShowInLine(outcome);
}

// Asks first, naming what the cut loses.
void MainWindow::CutDamagedJournal() {
  const std::string archive = ArchiveName();
  const JournalEntries journal = JournalEntries::Read(archive);
  if (!journal.failure.empty()) {
    messages_->Inform(journal.failure);
    return;
  }
  if (journal.damage && !messages_->ConfirmOkCancel(journal.CutQuestion())) return;
  Run([&](Messages&) { return CutDamagedUndoJournal(archive); });
}

// Undo is there while the named archive has a journal, and the history
// shows what it holds.
void MainWindow::UpdateUndo() {
  const bool journal = QFileInfo::exists(QString::fromStdString(journal::JournalPath(ArchiveName())));
  undoAction_->setEnabled(journal);
  cutJournalAction_->setEnabled(journal);
  if (!historyPanel_->isVisible() || runner_->running()) return;
  // The rows listed from the archive say where each command's first row
  // lies and how to paint it.
  const std::string archive = ArchiveName();
  const bool listed = archive_.isOpen() && archive_.name == archive;
  // Another program's command holds the lock while it writes, maybe for
  // seconds: History keeps what it shows, says so, and looks again soon.
  const JournalEntries entries =
      JournalEntries::Read(archive, listed ? &rowsArea_->listed() : nullptr, HistoryPanel::kThumbnailSide, false);
  if (entries.busy) {
    historyPanel_->ShowBusy(QString::fromStdString(archive));
    historyRetry_->start();
    return;
  }
  historyPanel_->Show(entries);
}

// Every command from the last one back to `number`, as one step of the
// window; the list is read again once.
void MainWindow::UndoToHere(int number) {
  const std::string archive = ArchiveName();
  const JournalEntries journal = JournalEntries::Read(archive);
  const auto left = std::count_if(journal.commands.begin(), journal.commands.end(), [number](const JournalCommand& c) {
    return c.number >= number && c.state != journal::EntryState::kUndone;
  });
  int undone = 0;
  const Outcome outcome = Execute([&](Messages&) {
    Outcome last = Outcome::Completed();
    for (; undone < left; ++undone) {
      last = UndoLastCommand(archive);
      if (last.failed()) break;
    }
    return last;
  });
  if (undone > 0) ListKeepingSelection();
  if (outcome.failed() || undone <= 1) {
    ShowInLine(outcome);
    return;
  }
  std::vector<std::string> notes = outcome.notes;
  notes.insert(notes.begin(), outcome.headline);
  ShowInLine(Outcome::Completed("Undone " + CountOf(static_cast<std::size_t>(undone), "command", "commands") +
                                    ", back to command " + std::to_string(number),
                                notes));
}

void MainWindow::ListKeepingSelection() {
  if (ListsAsShown()) {
    // The rows stay as they are, with their sort, selection, current row
    // and scroll; only the pictures of the bytes are of the bytes before.
    rowsArea_->gallery().RefreshAll();
    return;
  }
  const std::vector<int> rows = rowsArea_->SelectedModelRows();
  const QModelIndex current = rowsArea_->selection().currentIndex();
  const std::optional<int> currentRow =
      current.isValid() ? std::optional<int>(rowsArea_->shown().mapToSource(current).row()) : std::nullopt;
  ListArchive();
  rowsArea_->SelectModelRows(rows, currentRow);
}

// An undo writes old bytes back in place, which leaves the rows as they
// were unless the archive changed in other ways too: a scan of the archive
// as it is now tells, and its rows are kept only when they are the rows
// shown, the archive then known as the scan found it.
bool MainWindow::ListsAsShown() {
  const std::string name = ArchiveName();
  if (!archive_.isOpen() || name != archive_.name) return false;
  PlainTextureList scanned;
  ArchiveBytes rescanned;
  const Outcome outcome = Execute([&](Messages&) { return ScanArchive(name, scanned, rescanned); });
  if (outcome.failed() || !rowsArea_->rows().Holds(scanned.rows())) return false;
  archive_ = std::move(rescanned);
  bar_->SetArchiveText(QString::fromStdString(name));
  return true;
}

void MainWindow::Preview() {
  if (rowsArea_->rows().RowCount() == 0) {
    messages_->Inform("List Empty!");
    return;
  }
  if (RelistIfChanged()) return;
  const QModelIndex current = rowsArea_->selection().currentIndex();
  if (!current.isValid()) return;
  const TextureRow& row = rowsArea_->rows().Row(rowsArea_->shown().mapToSource(current).row());
  Run([&](Messages&) {
    const Outcome outcome =
        PreviewRow(row, archive_, [this](const TextureRecord& record) { rowsArea_->pane().Paint(record); });
    if (!outcome.failed()) rowsArea_->ShowPreview(row);
    return outcome;
  });
}

void MainWindow::ClosePreview() { rowsArea_->ClosePreview(); }

}  // namespace pluckor
