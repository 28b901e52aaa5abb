/*
 * Drives a shown main window with simulated mouse and key events and reads back what its widgets
 * display, as the common base of the window suites. The helpers look widgets up by object name in
 * the window that SetUp creates, so they work only between SetUp and TearDown. An answer to a
 * modal dialog is queued on a timer first, then the command that opens the dialog is sent.
 * Settings, the environment and the cursor are shared by the whole process, so they are cleared,
 * restored or checked around each use.
 */
#include "tests/gui/window_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <fstream>

#include "ui/status_line.h"
#include <iterator>

// GoogleTest finds this by argument-dependent lookup, so it must stay in the global namespace,
// where QString lives.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace pluckor::gui_test {

QString Caption(const QAction& action) { return QString(action.text()).remove('&'); }

namespace {

// Compares the whole caption, including a shortcut written after a tab, and takes the first match.
// On no match it records a failure and returns null, which callers must check.
QAction* ActionCalled(const QList<QAction*>& actions, const QString& caption) {
  for (QAction* action : actions) {
    if (Caption(*action) == caption) return action;
  }
  ADD_FAILURE() << "no menu item " << caption.toStdString();
  return nullptr;
}

// What a double-click sends: a press and a release, then the double-click.
void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

}  // namespace

void AnswerFolderDialog(const QString& folder) {
  // The timer fires once events are processed, normally in the dialog's own loop. Events processed
  // before the dialog opens would fire it too early and fail the null check. The folder is
  // captured by value because the caller's string may be gone by then.
  QTimer::singleShot(0, [folder] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no folder dialog opened";
    if (folder.isEmpty()) {
      QTest::keyClick(dialog, Qt::Key_Escape);
      return;
    }
    // This is the object name inside Qt's own file dialog; a native dialog has no such child.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Pasted whole: typed key by key, the box's completion would take over.
    name->setText(folder);
    QTest::keyClick(name, Qt::Key_Return);
  });
}

TemporaryFolderAt::TemporaryFolderAt(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  // An unset variable leaves previous_ without a value, distinct from one set to empty, so the
  // destructor knows whether to restore or unset.
  if (qEnvironmentVariableIsSet("TMPDIR")) previous_ = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(QString::fromStdString(folder_.string())));
}

TemporaryFolderAt::~TemporaryFolderAt() {
  if (previous_) {
    qputenv("TMPDIR", *previous_);
  } else {
    qunsetenv("TMPDIR");
  }
}

std::vector<std::filesystem::path> TemporaryFolderAt::Files() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
    // Folders are skipped, so an empty one left behind does not count.
    if (!entry.is_directory()) files.push_back(entry.path());
  }
  return files;
}

void RecordedMessages::Shown(const std::string& text) {
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << text;
  test_support::RecordingMessages::Shown(text);
}

void WindowTest::SetUp() {
  // The folder comes before the window, which takes the current directory as its working folder.
  folder_.emplace();
  // Each window starts as on a first run.
  QSettings().clear();
  window_ = std::make_unique<MainWindow>(messages_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowTest::TearDown() {
  // The window goes while its folder still exists. A test may have reset it already, which does no
  // harm here.
  window_.reset();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor outlived its command";
  folder_.reset();
}

std::unique_ptr<QMimeData> WindowTest::DragSelectedRows() const {
  // mimeData passes ownership to the caller, hence the immediate wrapping.
  std::unique_ptr<QMimeData> data(window_->ShownRows().mimeData(window_->RowSelection().selectedIndexes()));
  // What the drag's own loop would run while the mouse moves.
  QApplication::processEvents();
  return data;
}

QLabel* WindowTest::Count() const { return Find<QLabel>("TextureCount"); }

QLineEdit* WindowTest::Filter() const { return Find<QLineEdit>("Filter"); }

std::string WindowTest::StatusLine() const { return Find<pluckor::StatusLine>("StatusLine")->whole().toStdString(); }

QImage WindowTest::ShownPicture() const { return Picture()->grab().toImage(); }

void WindowTest::ChooseMenu(const QString& caption, const QString& item) {
  QMenuBar* bar = window_->menuBar();
  QAction* top = ActionCalled(bar->actions(), caption);
  ASSERT_NE(top, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
  // Entries without a submenu, such as Get Textures, act on the bar click alone.
  if (item.isEmpty()) return;
  QMenu* menu = top->menu();
  ASSERT_NE(menu, nullptr) << caption.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
  QAction* chosen = ActionCalled(menu->actions(), item);
  ASSERT_NE(chosen, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
}

void WindowTest::TypeArchiveName(const QString& name) {
  QLineEdit* edit = Find<QComboBox>("ArchiveName")->lineEdit();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, name);
}

void WindowTest::TypeAlpha(const QString& text) {
  auto* edit = Find<QLineEdit>("AlphaValue");
  edit->clear();
  QTest::keyClicks(edit, text);
}

void WindowTest::ClickChangeAlpha() { QTest::mouseClick(Find<QPushButton>("ChangeAlpha"), Qt::LeftButton); }

void WindowTest::ClickRow(int number, Qt::KeyboardModifiers modifiers) {
  QTreeView* list = List();
  // Rows count from 1 here and from 0 in the model: number 2 is model row 1. A number past the
  // last row gives an invalid rectangle.
  const QRect row = list->visualRect(list->model()->index(number - 1, 0));
  ASSERT_TRUE(row.isValid()) << "row " << number << " is not on screen";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, row.center());
}

void WindowTest::DoubleClickRow(int number) {
  QTreeView* list = List();
  const QRect row = list->visualRect(list->model()->index(number - 1, 0));
  ASSERT_TRUE(row.isValid()) << "row " << number << " is not on screen";
  DoubleClick(list->viewport(), row.center());
}

void WindowTest::DoubleClickBelowRows() {
  QWidget* viewport = List()->viewport();
  // Five pixels in from the bottom left corner; this misses the rows only while the list leaves
  // that spot empty.
  DoubleClick(viewport, viewport->rect().bottomLeft() + QPoint(5, -5));
}

void WindowTest::ClickPicture() { QTest::mouseClick(Picture()->viewport(), Qt::LeftButton); }

void WindowTest::ClickCaption(int column) {
  QHeaderView* header = List()->header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void WindowTest::TypeFilter(const QString& text) {
  QLineEdit* filter = Filter();
  filter->selectAll();
  QTest::keyClick(filter, Qt::Key_Delete);
  QTest::keyClicks(filter, text);
}

void WindowTest::PressKey(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the focus";
  QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

void WindowTest::ResizeClientArea(QSize client) {
  // What surrounds the client area: a window of 800 x 600 around a centre of 800 x 550 gives 0 x
  // 50, so a client of 400 x 300 needs 400 x 350.
  const QSize frame = window_->size() - window_->centralWidget()->size();
  window_->resize(client + frame);
  // The larger value wins in each direction: 100 x 300 asked with a minimum of 200 x 150 gives 200
  // x 300.
  const QSize expected = client.expandedTo(window_->centralWidget()->minimumSizeHint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->centralWidget()->size() == expected; }))
      << window_->centralWidget()->width() << " x " << window_->centralWidget()->height();
  QApplication::processEvents();
}

void WindowTest::Undo() { ChooseMenu("Undo", "Undo Last Command"); }

void WindowTest::GetTextures(const QString& archiveName) {
  TypeArchiveName(archiveName);
  ChooseMenu("Get Textures");
}

std::vector<TextureRow> WindowTest::ListedRows() const {
  const QAbstractItemModel* model = List()->model();
  std::vector<TextureRow> rows(static_cast<std::size_t>(model->rowCount()));
  for (int row = 0; row < model->rowCount(); ++row) {
    auto& listed = rows[static_cast<std::size_t>(row)];
    const auto text = [&](int column) { return model->index(row, column).data().toString().toLatin1().toStdString(); };
    listed.text = text(0);
    // The sub-item's value doubles as its column number; text that is not a number reads as 0.
    const auto number = [&](SubItem item) { return model->index(row, item).data().toInt(); };
    listed.filesize = number(kFilesize);
    listed.offset = number(kOffset);
    listed.width = number(kWidth);
    listed.height = number(kHeight);
    listed.clutOffset = number(kClutOffset);
    listed.colors = number(kColors);
  }
  return rows;
}

}  // namespace pluckor::gui_test
