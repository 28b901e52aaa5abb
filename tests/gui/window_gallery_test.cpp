// The gallery: thumbnails of the list's rows, the same rows, order and
// selection as the list; and Page Down / Up through the rows in the preview.

#include <gmock/gmock.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTest>
#include <filesystem>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"
#include "ui/gallery_view.h"

namespace pluckor::gui_test {
namespace {

using ::testing::IsEmpty;

class GalleryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteChArchiveOf({kWide, kSmall, kChecks, kLarge});
    GetTextures("CH.PAC");
    messages_.texts.clear();
  }

  GalleryView* Gallery() const { return Find<GalleryView>("Gallery"); }
  QModelIndex Line(int line) const { return List()->model()->index(line, 0); }
  bool ShowsGallery() const { return Gallery()->isVisible() && !List()->isVisible() && !Picture()->isVisible(); }
  void ClickCell(int line, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Gallery()->viewport(), Qt::LeftButton, modifiers, Gallery()->visualRect(Line(line)).center());
  }
  // The thumbnail of the cell of `line` as it is on the screen, `size` large.
  QImage ShownThumbnail(int line, QSize size) const {
    const QImage viewport = Gallery()->viewport()->grab().toImage();
    QImage sized(size, QImage::Format_RGB32);
    return viewport.copy(GalleryView::ThumbnailRect(Gallery()->visualRect(Line(line)), sized));
  }
  std::vector<int> SelectedLines(QItemSelectionModel* selection) const {
    std::vector<int> lines;
    for (const QModelIndex& index : selection->selectedRows()) lines.push_back(index.row());
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

// Each cell shows its texture fitted into 64 x 64, nearest neighbour, the
// small ones enlarged up to 4x, the large one shrunk by the exact ratio.
TEST_F(GalleryTest, CellsShowEachTextureFittedIntoItsBox) {
  PressKey(Qt::Key_G, Qt::ControlModifier);
  ASSERT_TRUE(ShowsGallery());
  const struct {
    TestTexture texture;
    QSize shown;
  } cells[] = {{kWide, {40, 30}}, {kSmall, {32, 24}}, {kChecks, {40, 16}}, {kLarge, {64, 48}}};
  for (int line = 0; const auto& cell : cells) {
    const QImage shown = ShownThumbnail(line++, cell.shown);
    const int width = cell.shown.width();
    const int height = cell.shown.height();
    EXPECT_TRUE(ShowsTexture(shown, {cell.texture.rowText, width, height, cell.texture.colors}, [&](int x, int y) {
      return TestIndex(cell.texture, x * cell.texture.width / width, y * cell.texture.length / height);
    }));
  }
  EXPECT_THAT(messages_.texts, IsEmpty());
}

// One selection for both views, and the commands take it from the gallery
// as from the list.
TEST_F(GalleryTest, SharesTheListsRowsOrderAndSelection) {
  ClickRow(1);
  ClickRow(3, Qt::ControlModifier);
  ChooseMenu("View", "Gallery");
  ASSERT_TRUE(ShowsGallery());
  EXPECT_EQ(SelectedLines(Gallery()->selectionModel()), (std::vector<int>{0, 2}));

  ClickCell(1);
  ClickCell(3, Qt::ControlModifier);
  ChooseMenu("View", "List\tCtrl+G");
  EXPECT_TRUE(List()->isVisible());
  EXPECT_EQ(SelectedLines(List()->selectionModel()), (std::vector<int>{1, 3}));

  // A sort and a filter made in the list order and thin the gallery too.
  ClickCaption(3);  // Width, ascending: small, checks, wide, large
  TypeFilter("l");
  PressKey(Qt::Key_G, Qt::ControlModifier);
  ASSERT_EQ(Gallery()->model()->rowCount(), 2);
  EXPECT_EQ(SelectedLines(Gallery()->selectionModel()), (std::vector<int>{0, 1}));
  EXPECT_EQ(Line(0).data().toString(), "0_small");
  EXPECT_EQ(Line(1).data().toString(), "0_large");
  EXPECT_TRUE(ShowsTexture(ShownThumbnail(0, {32, 24}), {"0_small", 32, 24, 256},
                           [](int x, int y) { return TestIndex(kSmall, x / 4, y / 4); }));

  // Import from the gallery reads the selected rows' files, as from the list.
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(std::filesystem::exists("0_small.bmp")) << ::testing::PrintToString(messages_.texts);
  EXPECT_TRUE(std::filesystem::exists("0_large.bmp"));
  EXPECT_FALSE(std::filesystem::exists("0_wide.bmp"));
  messages_.texts.clear();
  ChooseMenu("Import");
  ASSERT_FALSE(messages_.texts.empty());
  EXPECT_EQ(messages_.texts.front().rfind("Files Imported Successfully!", 0), 0u) << messages_.texts.front();
}

// A thumbnail seen before an Import is painted again from the new bytes.
TEST_F(GalleryTest, CellsShowWhatImportWrote) {
  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  PressKey(Qt::Key_G, Qt::ControlModifier);
  ASSERT_TRUE(ShowsTexture(ShownThumbnail(1, {32, 24}), {"0_small", 32, 24, 256},
                           [](int x, int y) { return TestIndex(kSmall, x / 4, y / 4); }));
  FillBmpPixels(BmpName(kSmall), kSmall.colors, 5);
  ChooseMenu("Import");
  EXPECT_TRUE(ShowsTexture(ShownThumbnail(1, {32, 24}), {"0_small", 32, 24, 256}, [](int, int) { return 5; }));
}

TEST_F(GalleryTest, EnterOpensThePreviewAndEscReturnsToTheGallery) {
  PressKey(Qt::Key_G, Qt::ControlModifier);
  ClickCell(2);
  PressKey(Qt::Key_Return);
  ASSERT_TRUE(Picture()->isVisible());
  EXPECT_FALSE(Gallery()->isVisible());
  EXPECT_EQ(Picture()->texture().width, kChecks.width);
  PressKey(Qt::Key_Escape);
  EXPECT_TRUE(ShowsGallery());

  // A double-click: a press and a release, then the double-click.
  ClickCell(0);
  QTest::mouseDClick(Gallery()->viewport(), Qt::LeftButton, {}, Gallery()->visualRect(Line(0)).center());
  ASSERT_TRUE(Picture()->isVisible());
  EXPECT_EQ(Picture()->texture().width, kWide.width);
  ClickPicture();
  EXPECT_TRUE(ShowsGallery());
}

// Page Down / Up and Ctrl+Right / Left show the next and previous rows in
// the list's order, keep the zoom, stop at either end, and leave the row
// they reach selected.
TEST_F(GalleryTest, PageDownAndUpBrowseTheRowsInThePreviewKeepingTheZoom) {
  ClickCaption(3);  // Width, ascending: small, checks, wide, large
  DoubleClickRow(1);
  ASSERT_TRUE(Picture()->isVisible());
  Picture()->SetZoom(2);
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    TestTexture shown;
  } steps[] = {{Qt::Key_PageDown, {}, kChecks},        {Qt::Key_Right, Qt::ControlModifier, kWide},
               {Qt::Key_PageDown, {}, kLarge},         {Qt::Key_PageDown, {}, kLarge},
               {Qt::Key_PageUp, {}, kWide},            {Qt::Key_Left, Qt::ControlModifier, kChecks},
               {Qt::Key_PageUp, {}, kSmall},           {Qt::Key_PageUp, {}, kSmall}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown.rowText);
    PressKey(step.key, step.modifiers);
    EXPECT_EQ(Picture()->texture().width, step.shown.width);
    EXPECT_EQ(Picture()->zoom(), 2);
    EXPECT_TRUE(ShowsTexture(Picture()->image(), step.shown, [&](int x, int y) { return TestIndex(step.shown, x, y); }));
    const QModelIndexList selected = List()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().data().toString(), step.shown.rowText);
  }
  EXPECT_THAT(messages_.texts, IsEmpty());
}

}  // namespace
}  // namespace pluckor::gui_test
