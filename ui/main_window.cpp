#include "ui/main_window.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <array>
#include <initializer_list>
#include <new>

#include "commands/alpha_command.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/apply_command.h"
#include "commands/pack_command.h"
#include "commands/preview_command.h"
#include "commands/report_command.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "texture/preview_pixels.h"
#include "ui/anchor_layout.h"
#include "ui/busy_cursor.h"
#include "ui/column_widths.h"
#include "ui/command_progress.h"
#include "ui/gallery_view.h"
#include "ui/listed_textures.h"
#include "ui/menu_keys.h"
#include "ui/message_boxes.h"
#include "ui/preview_controls.h"
#include "ui/preview_pane.h"
#include "ui/shown_rows_model.h"
#include "ui/texture_list_model.h"
#include "ui/window_icon.h"

namespace pluckor {
namespace {

const QString kCaption = QStringLiteral("Tavrik Texture Pluckor v.01");
const QString kPlaceholderName = QStringLiteral("Select FileName");

// Sizes and positions are kept in twips, 15 to a pixel.
constexpr int Pixels(int twips) { return (2 * twips + 15) / 30; }
QRect FromTwips(int left, int top, int width, int height) {
  return {Pixels(left), Pixels(top), Pixels(width), Pixels(height)};
}

constexpr int kClientWidthTwips = 8790;
constexpr int kClientHeightTwips = 7485;
constexpr std::array<int, 7> kColumnWidthsTwips = {2000, 1000, 1000, 500, 500, 1000, 500};

}  // namespace

MainWindow::MainWindow() : messageBoxes_(std::make_unique<MessageBoxes>(this)), messages_(messageBoxes_.get()) {
  BuildControls();
  BuildMenus();
  PlaceCentred();
}

MainWindow::MainWindow(Messages& messages) : messages_(&messages) {
  BuildControls();
  BuildMenus();
  PlaceCentred();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  setObjectName("Form1");
  setWindowIcon(WindowIcon());
  ShowFolderInCaption();
  // The controls are laid out for an 8-point font: 11 pixels at 96 dots per
  // inch, small enough for "Change Alpha" and the narrow column captions.
  QFont font = this->font();
  font.setPixelSize(11);
  setFont(font);

  // At its start size the client area holds every control in its classic
  // place; a larger window gives the room to the list and the picture.
  auto* client = new QWidget(this);
  auto* layout = new AnchorLayout(client, QSize(Pixels(kClientWidthTwips), Pixels(kClientHeightTwips)));
  setCentralWidget(client);
  constexpr int kGrows = AnchorLayout::kGrowsWide | AnchorLayout::kGrowsTall;

  BuildList(client);
  layout->Add(textureList_, FromTwips(240, 720, 8415, 6495), kGrows);

  preview_ = new PreviewPane(client);
  preview_->setObjectName("Picture1");
  preview_->setFocusPolicy(Qt::TabFocus);
  preview_->hide();
  const QRect pictureStart = FromTwips(360, 1080, 6615, 5895);
  layout->Add(preview_, pictureStart, kGrows);
  previewControls_ = new PreviewControls(*preview_, pictureStart, *layout);
  connect(preview_, &PreviewPane::closeRequested, this, &MainWindow::ClosePreview);
  BuildEditLoop(client, *layout, FromTwips(240, 720, 8415, 6495));

  archiveNameBox_ = new QComboBox(client);
  archiveNameBox_->setObjectName("Combo1");
  archiveNameBox_->setEditable(true);
  archiveNameBox_->setInsertPolicy(QComboBox::NoInsert);
  // A completion in another letter case would put "CH.PAC" over a typed
  // "ch.pac", which names another file.
  archiveNameBox_->completer()->setCaseSensitivity(Qt::CaseSensitive);
  archiveNameBox_->addItems({QString::fromStdString(kChArchiveName), QString::fromStdString(kCh2ArchiveName)});
  archiveNameBox_->setCurrentIndex(-1);
  archiveNameBox_->setEditText(kPlaceholderName);
  layout->Add(archiveNameBox_, FromTwips(240, 240, 2055, 315));

  changeAlphaButton_ = new QPushButton("Change Alpha", client);
  changeAlphaButton_->setObjectName("Command1");
  connect(changeAlphaButton_, &QPushButton::clicked, this, &MainWindow::ChangeAlpha);
  layout->Add(changeAlphaButton_, FromTwips(6840, 240, 1215, 255));

  alphaEdit_ = new QLineEdit(client);
  alphaEdit_->setObjectName("Text1");
  alphaEdit_->setMaxLength(2);
  layout->Add(alphaEdit_, FromTwips(8160, 240, 495, 285));

  // As wide as any count needs, however narrow its classic place.
  countLabel_ = new QLabel(client);
  countLabel_->setObjectName("Label1");
  layout->Add(countLabel_, FromTwips(2640, 240, 2295, 255), AnchorLayout::kFitsItsHint);

  alphaRangeLabel_ = new QLabel("00-FF", client);
  alphaRangeLabel_->setObjectName("Label2");
  layout->Add(alphaRangeLabel_, FromTwips(8160, 0, 495, 255));

  // Between the count and Change Alpha.
  filter_ = new QLineEdit(client);
  filter_->setObjectName("Filter");
  filter_->setPlaceholderText("Filter (Ctrl+F)");
  filter_->setToolTip("Shows the rows whose name contains the text, or matches it with * and ?");
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, this,
          [this](const QString& text) {
            shownRows_->SetFilter(text.toLatin1().toStdString());
            textureList_->scrollTo(textureList_->currentIndex());
          });
  connect(filter_, &QLineEdit::returnPressed, this, [this] { RowsView()->setFocus(); });
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
  });
  layout->Add(filter_, QRect(348, 16, 100, 21));

  // Enter in the name box lists, as Get Textures does.
  connect(archiveNameBox_->lineEdit(), &QLineEdit::returnPressed, this, &MainWindow::GetTextures);

  // Tab goes along the top from left to right, then into the list or the
  // picture and the controls beside it.
  QWidget* previous = archiveNameBox_;
  for (QWidget* next : std::initializer_list<QWidget*>{filter_, changeAlphaButton_, alphaEdit_, textureList_, gallery_,
                                                             preview_}) {
    setTabOrder(previous, next);
    previous = next;
  }
  for (QWidget* next : previewControls_->TabStops()) {
    setTabOrder(previous, next);
    previous = next;
  }
  textureList_->setFocus();

  // Under the client area, which keeps its size and its controls' places.
  statusLine_ = new QLabel(this);
  statusLine_->setObjectName("StatusLine");
  // However long a line, it never widens the window; the tip holds it all.
  statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addWidget(statusLine_, 1);
}

void MainWindow::BuildList(QWidget* client) {
  textureRows_ = new TextureListModel(this);
  shownRows_ = new ShownRowsModel(*textureRows_, this);
  textureList_ = new QTreeView(client);
  textureList_->setObjectName("ListView1");
  textureList_->setModel(shownRows_);
  textureList_->setRootIsDecorated(false);
  textureList_->setItemsExpandable(false);
  textureList_->setUniformRowHeights(true);  // keeps a list of 30,000 rows quick
  textureList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  textureList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  textureList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  textureList_->setAllColumnsShowFocus(true);
  textureList_->viewport()->installEventFilter(this);
  textureList_->installEventFilter(this);
  listedRows_ = std::make_unique<ListedTextures>(*textureRows_, *shownRows_, *textureList_->selectionModel());

  QHeaderView* header = textureList_->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  // The classic widths, or wider where a caption needs it; sized before the
  // sort indicator takes room in every caption's hint.
  for (int column = 0; column < static_cast<int>(kColumnWidthsTwips.size()); ++column) {
    const int classic = Pixels(kColumnWidthsTwips[static_cast<std::size_t>(column)]);
    header->resizeSection(column, std::max(classic, header->sectionSizeHint(column)));
  }
  // A caption clicked sorts up, then down, then back to the archive's order.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setSortIndicatorClearable(true);
  textureList_->setSortingEnabled(true);
  // The columns have room for the arrow from Get Textures on, so a sort
  // resizes none and no caption moves from under the pointer.
  connect(header, &QHeaderView::sortIndicatorChanged, this,
          [this] { textureList_->scrollTo(textureList_->currentIndex()); });
}

// Every caption has an access key, shown underlined: Alt and the letter
// choose the item.
void MainWindow::BuildMenus() {
  const auto addCommand = [this](auto* place, const char* name, const char* caption, void (MainWindow::*command)()) {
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
  addCommand(menuBar(), "GetTextures", "&Get Textures", &MainWindow::GetTextures);
  QMenu* exportMenu = addMenu("Export", "&Export");
  addCommand(exportMenu, "SingleTexture", "&Selected Textures", &MainWindow::ExportSelectedTextures);
  addCommand(exportMenu, "AllTextures", "&All Textures", &MainWindow::ExportAllTextures);
  addCommand(exportMenu, "TexturePack", "Texture &Pack\u2026", &MainWindow::WriteTexturePack);
  exportMenu->addSeparator();
  addCommand(exportMenu, "ExportTo", "Export &To\u2026", &MainWindow::ChooseExportFolder);
  addCommand(menuBar(), "Import", "&Import", &MainWindow::ImportTextures);
  // What else writes files back into the archive: saves as they happen, and
  // the textures of a pack. Import itself stays one click.
  QMenu* writeBackMenu = addMenu("WriteBack", "&Write Back");
  BuildEditLoopMenus(exportMenu, writeBackMenu);
  addCommand(writeBackMenu, "ApplyTexturePack", "&Apply Texture Pack\u2026", &MainWindow::ApplyTexturePackFile);
  addCommand(menuBar(), "SaveToText", "&Save To Text", &MainWindow::SaveToText);

  QMenu* formatMenu = addMenu("Format", "Fo&rmat");
  auto* formats = new QActionGroup(formatMenu);
  const auto addFormat = [&](const char* name, const char* caption, ImageFormat format) {
    QAction* action = formatMenu->addAction(caption);
    action->setObjectName(name);
    action->setCheckable(true);
    action->setChecked(format == format_);
    formats->addAction(action);
    connect(action, &QAction::triggered, this, [this, format] { format_ = format; });
  };
  addFormat("FormatBmp", "&BMP", ImageFormat::kBmp);
  addFormat("FormatPng", "&PNG", ImageFormat::kPng);
  BuildViewMenu();
  addCommand(menuBar(), "Undo", "&Undo", &MainWindow::UndoLastWrite);
  addCommand(menuBar(), "Folder", "&Folder\u2026", &MainWindow::ChooseFolder)->setShortcut(QKeySequence::Open);
  // Last on the bar, as a window without a File menu has it.
  QAction* quit = menuBar()->addAction("&Quit");
  connect(quit, &QAction::triggered, this, &QWidget::close);
  quit->setObjectName("Quit");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  LetKeysIntoMenuBar(*menuBar());
}

// The window opens at its start size and may grow from there.
void MainWindow::PlaceCentred() {
  adjustSize();
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                  QGuiApplication::primaryScreen()->availableGeometry()));
}

void MainWindow::ShowFolderInCaption() {
  setWindowTitle(kCaption + QStringLiteral(" \u2014 ") + QDir::toNativeSeparators(QDir::currentPath()));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A double-click anywhere in the list previews the current row, not the
  // row under the pointer; with no row under it the list still answers.
  if (!gallery_) return QMainWindow::eventFilter(watched, event);
  const bool rowsView = watched == textureList_ || watched == static_cast<QObject*>(gallery_);
  if ((watched == textureList_->viewport() || watched == gallery_->viewport()) &&
      event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Preview();
    return true;
  }
  // A list given more room shows the whole of every cell again.
  if (watched == textureList_ && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().width() > resize->oldSize().width()) WidenColumnsToContent(*textureList_, *textureRows_);
  }
  // So does Enter.
  if (rowsView && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Preview();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::SetWorkingFolder(const QString& folder) {
  if (!QDir::setCurrent(folder)) return false;
  textureRows_->Clear();
  archive_ = {};
  AfterListing();
  countLabel_->clear();
  ShowListMode();
  preview_->ClearImage();
  ShowFolderInCaption();
  return true;
}

QAbstractItemModel& MainWindow::ShownRows() const { return *shownRows_; }

QItemSelectionModel& MainWindow::RowSelection() const { return *textureList_->selectionModel(); }

const ListedTextures& MainWindow::ListedRows() const { return *listedRows_; }

void MainWindow::ChooseFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, "Folder", QDir::currentPath(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (folder.isEmpty()) return;
  if (!SetWorkingFolder(folder)) messages_->Inform("Cannot open the folder " + folder.toStdString());
}

void MainWindow::ChooseExportFolder() {
  const QString start = exportFolder_.empty() ? QDir::currentPath() : QString::fromStdString(exportFolder_);
  const QString folder = QFileDialog::getExistingDirectory(this, "Export To", start,
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (!folder.isEmpty()) exportFolder_ = folder.toStdString();
}

void MainWindow::ShowListMode() {
  RowsView()->show();
  preview_->hide();
  previewControls_->Hide();
}

std::string MainWindow::ArchiveName() const { return OnDiskName(archiveNameBox_->currentText().toStdString()); }

// The list's offsets belong to the archive it was scanned from; written into
// another file they would damage it.
bool MainWindow::RefusesForeignArchive() {
  const std::string target = ArchiveName();
  if (textureRows_->RowCount() == 0 || target == archive_.name) return false;
  messages_->Inform("The list shows the textures of \"" + archive_.name + "\", but the archive name is now \"" +
                    target + "\". Nothing was written; choose Get Textures to list \"" + target + "\" first.");
  return true;
}

void MainWindow::Run(const std::function<Outcome(Messages&)>& command) { Show(Execute(command)); }

Outcome MainWindow::Execute(const std::function<Outcome(Messages&)>& command) {
  BusyCursor busy(*messages_);
  CommandProgress progress(busy, this);
  try {
    return command(progress);
  } catch (const std::bad_alloc&) {
    // A hostile file can ask for more memory than there is; the window
    // outlives the command that asked.
    return Outcome::Refused("Out of memory: the command was stopped. Undo takes back an in-place write it had begun.");
  }
}

// A failure says everything in its box. Otherwise the box holds the
// command's own sentence alone and the status line what it did besides; an
// outcome with nothing to say leaves the line as it was.
void MainWindow::Show(const Outcome& outcome) {
  if (outcome.failed()) {
    SetStatusLine({});
    if (!outcome.message.empty()) messages_->Inform(outcome.message);
    return;
  }
  if (!outcome.headline.empty() || !outcome.notes.empty()) SetStatusLine(outcome.notes);
  if (!outcome.headline.empty()) messages_->Inform(outcome.headline);
}

void MainWindow::SetStatusLine(const std::vector<std::string>& notes) {
  QStringList lines;
  for (const std::string& note : notes) lines << QString::fromStdString(note);
  statusLine_->setText(lines.join(QStringLiteral("  \u00b7  ")));
  statusLine_->setToolTip(lines.join('\n'));
}

void MainWindow::GetTextures() {
  countLabel_->hide();
  if (archiveNameBox_->currentText() == kPlaceholderName) {
    messages_->Inform("Please select CH.PAC or CH2.PAC Filename");
    return;
  }
  ShowListMode();
  SetStatusLine({});
  ListArchive();
  messages_->Inform("Done!");
  countLabel_->show();
}

void MainWindow::ListArchive() {
  // The box shows the name as the file has it, which every command then uses.
  archiveNameBox_->setEditText(QString::fromStdString(ArchiveName()));
  // The same archive, changed by another program, keeps its selected rows.
  const std::set<std::string> kept =
      ArchiveName() == archive_.name && ArchiveChangedOnDisk() ? SelectedNames() : std::set<std::string>{};
  Run([this](Messages& messages) {
    const auto progress = [&messages](int done, int total) { return messages.Progress(done, total); };
    return textureRows_->Refill(
        [&](TextureList& list) { return ScanArchive(ArchiveName(), list, archive_, progress); });
  });
  WidenColumnsToContent(*textureList_, *textureRows_);
  SelectByName(kept);
  AfterListing();
  countLabel_->setText("Number of textures = " + QString::number(textureRows_->RowCount()));
}

void MainWindow::ExportSelectedTextures() {
  if (RelistIfChanged()) return;
  Run([this](Messages& messages) {
    return ExportSelected(*listedRows_, listedRows_->SelectedRows(), archive_, messages, format_, exportFolder_);
  });
}

void MainWindow::ExportAllTextures() {
  if (RelistIfChanged()) return;
  Run([this](Messages& messages) { return ExportAll(*listedRows_, archive_, messages, format_, exportFolder_); });
}

void MainWindow::ImportTextures() {
  // In preview mode the import acts on no row, so there is nothing to refuse.
  if (RowsView()->isHidden()) {
    Run([](Messages&) { return ImportInPreviewMode(); });
    return;
  }
  if (RefusesForeignArchive()) return;
  if (RelistIfChanged()) return;
  Run([this](Messages& messages) {
    return ImportSelected(*listedRows_, listedRows_->SelectedRows(), archive_, messages, format_, exportFolder_);
  });
  // The thumbnails were of the bytes before.
  gallery_->RefreshAll();
}

void MainWindow::WriteTexturePack() {
  if (RelistIfChanged()) return;
  const QString original = QFileDialog::getOpenFileName(this, "Untouched Copy of the Archive", QDir::currentPath(), {},
                                                        nullptr, QFileDialog::DontUseNativeDialog);
  if (original.isEmpty()) return;
  const QString pack = QFileDialog::getSaveFileName(this, "Texture Pack", QDir::currentPath() + "/mod.zip",
                                                    "Texture packs (*.zip)", nullptr, QFileDialog::DontUseNativeDialog);
  if (pack.isEmpty()) return;
  Run([&](Messages& messages) {
    return CreateTexturePack(*listedRows_, archive_, original.toStdString(), pack.toStdString(), messages);
  });
}

void MainWindow::ApplyTexturePackFile() {
  if (RefusesForeignArchive()) return;
  if (RelistIfChanged()) return;
  const QString pack = QFileDialog::getOpenFileName(this, "Apply Texture Pack", QDir::currentPath(),
                                                    "Texture packs (*.zip)", nullptr, QFileDialog::DontUseNativeDialog);
  if (pack.isEmpty()) return;
  Run([&](Messages& messages) { return ApplyTexturePack(*listedRows_, archive_, pack.toStdString(), messages); });
  gallery_->RefreshAll();
}

void MainWindow::SaveToText() {
  if (RelistIfChanged()) return;
  Run([this](Messages&) { return SaveListReport(*listedRows_, ArchiveName()); });
}

void MainWindow::ChangeAlpha() {
  if (RefusesForeignArchive()) return;
  if (RelistIfChanged()) return;
  Run([this](Messages& messages) {
    return ChangePaletteAlpha(*listedRows_, listedRows_->SelectedRows(), alphaEdit_->text().toStdString(), archive_,
                              messages);
  });
  gallery_->RefreshAll();
}

// The list and the copy of the archive are read again, so that they show
// the bytes that the undo put back.
// Its box comes once the list shows what the undo put back: while it is
// open, the archive is as the list knows it.
void MainWindow::UndoLastWrite() {
  const Outcome outcome = Execute([&](Messages&) { return UndoLastCommand(ArchiveName()); });
  if (!outcome.failed()) ListKeepingSelection();
  Show(outcome);
}

// Lists the archive again without a box of its own, the rows selected
// before selected again.
void MainWindow::ListKeepingSelection() {
  const QModelIndexList selected = textureList_->selectionModel()->selectedRows();
  std::vector<int> rows;
  for (const QModelIndex& line : selected) rows.push_back(shownRows_->mapToSource(line).row());
  const int current = shownRows_->mapToSource(textureList_->currentIndex()).row();
  ListArchive();
  QItemSelection again;
  for (const int row : rows) {
    const QModelIndex line = shownRows_->mapFromSource(textureRows_->index(row, 0));
    if (line.isValid()) again.select(line, line.siblingAtColumn(shownRows_->columnCount() - 1));
  }
  textureList_->selectionModel()->select(again, QItemSelectionModel::ClearAndSelect);
  if (current >= 0 && current < textureRows_->RowCount()) {
    textureList_->selectionModel()->setCurrentIndex(shownRows_->mapFromSource(textureRows_->index(current, 0)),
                                                    QItemSelectionModel::NoUpdate);
  }
}

void MainWindow::Preview() {
  if (textureRows_->RowCount() == 0) {
    messages_->Inform("List Empty!");
    return;
  }
  if (RelistIfChanged()) return;
  const QModelIndex current = textureList_->selectionModel()->currentIndex();
  if (!current.isValid()) return;
  const TextureRow& row = textureRows_->Row(shownRows_->mapToSource(current).row());
  Run([&](Messages&) {
    const Outcome outcome =
        PreviewRow(row, archive_, [this](const TextureRecord& record) { preview_->Paint(record); });
    if (!outcome.failed()) {
      preview_->show();
      previewControls_->ShowFor(row.text);
      previewed_ = row;
      RowsView()->hide();
      preview_->setFocus();
    }
    return outcome;
  });
}

void MainWindow::ClosePreview() {
  RowsView()->show();
  (galleryChosen_ ? static_cast<QAbstractItemView*>(textureList_) : static_cast<QAbstractItemView*>(gallery_))->hide();
  previewed_.reset();
  preview_->ClearImage();
  preview_->hide();
  previewControls_->Hide();
  RowsView()->setFocus();
  RowsView()->scrollTo(textureList_->selectionModel()->currentIndex());
}

}  // namespace pluckor
