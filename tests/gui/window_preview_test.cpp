// The preview: a double-click paints the current row into Picture1, a click
// on the picture closes it.

#include <gmock/gmock.h>

#include <QItemSelectionModel>
#include <QTest>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

int RowNumber(const TestTexture& texture) {
  for (int number = 1; const TestTexture& listed : kChTextures) {
    if (&listed == &texture || std::string(listed.rowText) == texture.rowText) return number;
    ++number;
  }
  return 0;
}

class PreviewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteChArchive();
    GetTextures("CH.PAC");
    messages_.texts.clear();
  }

  void Preview(const TestTexture& texture) { DoubleClickRow(RowNumber(texture)); }

  void ExpectPainted(const TestTexture& texture) const {
    EXPECT_TRUE(ShowsTexture(Picture()->image(), texture, [&](int x, int y) { return TestIndex(texture, x, y); }));
  }

  bool ShowsOnlyBackground() const {
    const QImage& image = Picture()->image();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != Picture()->background()) return false;
      }
    }
    return true;
  }

  bool InPreviewMode() const { return List()->isHidden() && !Picture()->isHidden(); }
  bool InListMode() const { return !List()->isHidden() && Picture()->isHidden(); }
};

TEST_F(PreviewTest, PaintsTheCurrentRowIn256And16Colours) {
  for (const TestTexture& texture : {kSmall, kChecks}) {
    Preview(texture);
    ASSERT_TRUE(InPreviewMode()) << texture.rowText;
    ExpectPainted(texture);
    // Right of and below the texture the pane is as it was.
    EXPECT_EQ(Picture()->image().pixelColor(texture.width, 0), Picture()->background());
    EXPECT_EQ(Picture()->image().pixelColor(0, texture.length), Picture()->background());
    ClickPicture();
  }
  EXPECT_THAT(messages_.texts, IsEmpty());
}

TEST_F(PreviewTest, PaintsOverTheOldPictureUntilTheCloseCommandClearsIt) {
  Preview(kWide);
  ChooseMenu("Get Textures");
  EXPECT_TRUE(InListMode());
  Preview(kSmall);
  ExpectPainted(kSmall);
  // Outside the small texture the wide one still shows.
  const int x = kSmall.width + 1;
  const int y = kSmall.length + 1;
  EXPECT_EQ(Picture()->image().pixelColor(x, y), TestColour(kWide, TestIndex(kWide, x, y)));

  ClickPicture();
  EXPECT_TRUE(InListMode());
  EXPECT_TRUE(ShowsOnlyBackground());
  Preview(kSmall);
  ExpectPainted(kSmall);
  EXPECT_EQ(Picture()->image().pixelColor(x, y), Picture()->background());
  EXPECT_THAT(messages_.texts, ElementsAre("Done!"));
}

TEST_F(PreviewTest, UsesTheCurrentRowNotThePointer) {
  ClickRow(RowNumber(kChecks));
  DoubleClickBelowRows();
  ASSERT_TRUE(InPreviewMode());
  ExpectPainted(kChecks);
}

TEST_F(PreviewTest, ShowsNothingWithoutARowToPaint) {
  // With rows but no current row the double-click does nothing.
  List()->selectionModel()->clearCurrentIndex();
  DoubleClickBelowRows();
  EXPECT_TRUE(InListMode());
  EXPECT_THAT(messages_.texts, IsEmpty());

  // An empty list says so and stays in list mode.
  GetTextures("missing.PAC");
  messages_.texts.clear();
  DoubleClickBelowRows();
  EXPECT_TRUE(InListMode());
  EXPECT_THAT(messages_.texts, ElementsAre("List Empty!"));
}

}  // namespace
}  // namespace pluckor::gui_test
