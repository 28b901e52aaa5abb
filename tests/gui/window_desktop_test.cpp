// What every desktop program has: F1 and About, the menu of the rows and of
// the picture by mouse and keys, Ctrl+C, pictures dropped on the window,
// tooltips on the rows, and an alpha box that takes two hex digits.

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/version.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

class DesktopTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    archive_ = WriteChArchive();
    GetTextures("CH.PAC");
    QApplication::setActiveWindow(window_.get());
    messages_.texts.clear();
  }

  QMenu* OpenMenu() const {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->objectName() == "RowsMenu" ? menu : nullptr;
  }

  // Drops `files` on the middle of the list.
  void Drop(const QStringList& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(QDir::current().absoluteFilePath(file));
    data->setUrls(urls);
    const QPoint at = window_->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &drop);
    delete data;
  }

  fixture::BuiltArchive archive_;
};

TEST_F(DesktopTest, F1OpensTheGuideAndAboutNamesTheVersionLicenceAndLibraries) {
  PressKey(Qt::Key_F1);
  auto* guide = window_->findChild<QWidget*>("Guide");
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->isVisible());
  const QString text = guide->findChild<QTextBrowser*>("GuideText")->toPlainText();
  EXPECT_TRUE(text.startsWith("Pluckor in detail")) << text.left(80).toStdString();
  // It says how an editor sends a picture back.
  EXPECT_TRUE(text.contains("File \u2192 Overwrite"));

  ChooseMenu("Help", "About Tavrik Texture Pluckor");
  auto* about = window_->findChild<QMessageBox*>("AboutBox");
  ASSERT_NE(about, nullptr);
  EXPECT_THAT(about->text().toStdString(), HasSubstr(kVersion));
  EXPECT_THAT(about->text().toStdString(), HasSubstr("GNU General Public License"));
  for (const char* library : {"Qt ", "libpng ", "zlib ", "libimagequant ", "libzip "}) {
    EXPECT_THAT(about->text().toStdString(), HasSubstr(library));
  }
  about->close();
}

// A right click, Shift+F10 and the Menu key open one menu, on the rows and
// on the picture; its items act on the current and selected rows.
TEST_F(DesktopTest, TheRowsAndThePictureHaveAMenuByMouseAndKeys) {
  ClickRow(2);
  const QStringList expected = {"Preview",       "Export",     "Edit in Editor", "Import",
                                "Select Copies", "Copy Image", "Show in Folder"};
  const auto ways = {
      +[](DesktopTest& test) {
        QWidget* viewport = test.List()->viewport();
        const QPoint at = test.List()->visualRect(test.List()->model()->index(1, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
      },
      +[](DesktopTest&) { PressKey(Qt::Key_F10, Qt::ShiftModifier); },
      +[](DesktopTest&) { PressKey(Qt::Key_Menu); },
  };
  int way = 0;
  for (const auto open : ways) {
    SCOPED_TRACE(way++);
    List()->setFocus();
    open(*this);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = OpenMenu()) != nullptr; }));
    QStringList captions;
    for (const QAction* action : menu->actions()) captions << Caption(*action);
    EXPECT_EQ(captions, expected);
    menu->close();
  }
  // Preview from it, then the same menu in the picture.
  List()->setFocus();
  PressKey(Qt::Key_Menu);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  menu->actions()[0]->trigger();
  menu->close();
  ASSERT_FALSE(Picture()->isHidden());
  PressKey(Qt::Key_Menu);
  EXPECT_NE(OpenMenu(), nullptr);
  OpenMenu()->close();
  EXPECT_THAT(messages_.texts, IsEmpty());
}

// Ctrl+C puts the current row's texture on the clipboard, pixel for pixel.
TEST_F(DesktopTest, CtrlCCopiesTheTextureAsAPicture) {
  ClickRow(3);
  PressKey(Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(kChecks.width, kChecks.length));
  EXPECT_TRUE(ShowsTexture(copied, kChecks, [](int x, int y) { return TestIndex(kChecks, x, y); }));
  EXPECT_THAT(StatusLine(), StartsWith("0_checks copied to the clipboard: 10 \u00d7 4"));
}

// Dropped pictures go into the rows whose files they are, as one command;
// a picture of no row stops the drop before anything is written.
TEST_F(DesktopTest, DroppedPicturesAreImportedIntoTheirRowsAsOneCommand) {
  ChooseMenu("Export", "All Textures");
  std::filesystem::create_directory("edited");
  for (const TestTexture& texture : {kWide, kChecks}) {
    std::filesystem::rename(BmpName(texture), "edited/" + BmpName(texture));
  }
  FillBmpPixels("edited/" + BmpName(kWide), kWide.colors, 5);
  FillBmpPixels("edited/" + BmpName(kChecks), kChecks.colors, 0x11);
  std::filesystem::copy_file("edited/" + BmpName(kWide), "edited/stray.bmp");
  messages_.texts.clear();

  Drop({"edited/" + QString::fromStdString(BmpName(kWide)), "edited/stray.bmp"});
  EXPECT_THAT(messages_.texts, ElementsAre("stray.bmp is the file of no row of CH.PAC. Nothing was imported."));
  EXPECT_EQ(ReadFile("CH.PAC"), archive_.bytes);

  messages_.texts.clear();
  Drop({"edited/" + QString::fromStdString(BmpName(kWide)), "edited/" + QString::fromStdString(BmpName(kChecks))});
  EXPECT_THAT(messages_.texts, ElementsAre("Files Imported Successfully!"));
  EXPECT_THAT(StatusLine(), StartsWith("2 rows written into CH.PAC; undo journal CH.PAC.undo: 1 command, "));
  EXPECT_NE(ReadFile("CH.PAC"), archive_.bytes);
  Undo();
  EXPECT_EQ(ReadFile("CH.PAC"), archive_.bytes);
}

// Rows dragged out carry the files that Export writes in the chosen format,
// of the dragged rows alone, in a folder of the window's own.
TEST_F(DesktopTest, RowsDraggedOutCarryTheFilesThatExportWrites) {
  const TemporaryFolderAt temporary(std::filesystem::current_path() / "tmp");
  struct Case {
    QString format;
    std::vector<int> rows;
  };
  for (const Case& drag : {Case{"BMP", {2}}, Case{"PNG", {1, 2}}}) {
    ChooseMenu("Format", drag.format);
    ClickRow(drag.rows.front());
    for (std::size_t more = 1; more < drag.rows.size(); ++more) ClickRow(drag.rows[more], Qt::ControlModifier);
    ASSERT_EQ(window_->RowSelection().selectedRows().size(), static_cast<qsizetype>(drag.rows.size()));
    const std::unique_ptr<QMimeData> data = DragSelectedRows();
    ASSERT_NE(data, nullptr);
    ChooseMenu("Export", "Selected Textures");
    ASSERT_EQ(data->urls().size(), static_cast<qsizetype>(drag.rows.size())) << drag.format.toStdString();
    for (const QUrl& url : data->urls()) {
      const std::filesystem::path dragged = url.toLocalFile().toStdString();
      EXPECT_TRUE(dragged.string().starts_with((std::filesystem::current_path() / "tmp/").string())) << dragged;
      EXPECT_EQ(dragged.extension(), "." + drag.format.toLower().toStdString());
      ASSERT_TRUE(test_support::Exists(dragged.filename())) << dragged;
      EXPECT_EQ(ReadFile(dragged), ReadFile(dragged.filename())) << dragged;
    }
  }
}

// A file manager copies the files of a drop after it, maybe once the window
// has closed: they stay then, until a later window finds them an hour old.
// The files of a drag that was cancelled go with the window, even when a
// file manager it passed over asked for them, and a window that lives keeps
// its own, however old.
TEST_F(DesktopTest, TheFilesOfADropOutliveTheWindowForAnHour) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::current_path() / "tmp";
  const TemporaryFolderAt temporary(folder);
  const auto age = [&] {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
  };
  const auto release = [this] { QTest::mouseRelease(List()->viewport(), Qt::LeftButton); };
  const auto ask = [](const QMimeData& data) { EXPECT_EQ(data.urls().size(), 1); };
  const struct {
    const char* drag;
    std::function<void(const QMimeData&)> end;
    bool kept;
  } drags[] = {
      {"asked for while passing over, then dropped", [&](const QMimeData& data) { ask(data), release(); }, true},
      {"dropped, then asked for", [&](const QMimeData& data) { release(), ask(data); }, true},
      {"asked for, then cancelled", [&](const QMimeData& data) { ask(data), PressKey(Qt::Key_Escape), release(); },
       false},
  };
  std::vector<fs::path> kept;  // the dropped drags' files
  for (std::size_t k = 0; k < std::size(drags); ++k) {
    SCOPED_TRACE(drags[k].drag);
    ClickRow(static_cast<int>(k) + 1);
    const std::vector<fs::path> before = temporary.Files();
    const std::unique_ptr<QMimeData> data = DragSelectedRows();
    ASSERT_NE(data, nullptr);
    drags[k].end(*data);
    for (const fs::path& file : temporary.Files()) {
      const bool exported = file.extension() == ".bmp" && std::find(before.begin(), before.end(), file) == before.end();
      if (drags[k].kept && exported) kept.push_back(file);
    }
  }

  age();
  std::make_unique<MainWindow>(messages_).reset();
  EXPECT_EQ(temporary.Files().size(), 4u) << "a window that lives lost its files";
  window_.reset();
  EXPECT_THAT(temporary.Files(), ::testing::UnorderedElementsAreArray(kept));
  window_ = std::make_unique<MainWindow>(messages_);
  EXPECT_THAT(temporary.Files(), ::testing::UnorderedElementsAreArray(kept));
  window_.reset();
  age();
  window_ = std::make_unique<MainWindow>(messages_);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(DesktopTest, ARowsTooltipGivesItsSizePaletteAndFile) {
  const QModelIndex first = List()->model()->index(0, 2);
  EXPECT_EQ(first.data(Qt::ToolTipRole).toString(),
            "40 \u00d7 30, 256 colours\nExported as 0_wide.bmp in " + QDir::toNativeSeparators(QDir::currentPath()));
  ChooseMenu("Format", "PNG");
  EXPECT_THAT(first.data(Qt::ToolTipRole).toString().toStdString(), HasSubstr("Exported as 0_wide.png in "));
  // Every caption says what its column holds.
  for (int column = 0; column < List()->model()->columnCount(); ++column) {
    EXPECT_FALSE(List()->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty()) << column;
  }
}

// Two hex digits and nothing else; Enter in it is Change Alpha.
TEST_F(DesktopTest, TheAlphaBoxTakesTwoHexDigitsAndEnterChangesAlpha) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"zz", ""}, {"G1", "1"}, {"7f", "7f"}, {"a9b", "a9"}, {"-1", "1"}};
  auto* box = Find<QLineEdit>("AlphaValue");
  for (const auto& test : cases) {
    TypeAlpha(test.typed);
    EXPECT_EQ(box->text(), test.kept) << test.typed;
  }
  ClickRow(3);
  TypeAlpha("7f");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_THAT(messages_.texts, ElementsAre("Alpha value of Selected Files changed to 7f"));
}

}  // namespace
}  // namespace pluckor::gui_test
