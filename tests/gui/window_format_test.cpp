// The Format menu chooses what Export writes and Import reads.

#include <gmock/gmock.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <filesystem>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Both actions are looked up by object name but chosen by caption, so this test ties the two
// together. Every choice is followed by a look at both check marks, which shows that checking one
// unchecks the other.
TEST_F(WindowTest, FormatMenuOffersBmpCheckedAndPngOneAtATime) {
  auto* bmp = Find<QAction>("FormatBmp");
  auto* png = Find<QAction>("FormatPng");
  ASSERT_TRUE(bmp && png);
  EXPECT_NE(Find<QMenu>("Format"), nullptr);
  // The menu and its action in the menu bar share one object name. Find searches by type as well
  // as name, so Find<QMenu> still gets the menu.
  EXPECT_EQ(Find<QMenu>("Format")->menuAction()->objectName(), "Format");
  EXPECT_EQ(Caption(*bmp), "BMP");
  EXPECT_EQ(Caption(*png), "PNG");
  EXPECT_TRUE(bmp->isChecked());
  EXPECT_FALSE(png->isChecked());

  ChooseMenu("Format", "PNG");
  EXPECT_FALSE(bmp->isChecked());
  EXPECT_TRUE(png->isChecked());
  ChooseMenu("Format", "PNG");  // a radio item stays checked when chosen again
  EXPECT_TRUE(png->isChecked());
  ChooseMenu("Format", "BMP");
  EXPECT_TRUE(bmp->isChecked());
  EXPECT_FALSE(png->isChecked());
}

// PNG out, edited by Qt's own image writer, PNG back in; then BMP again.
TEST_F(WindowTest, ExportAndImportFollowTheFormat) {
  WriteChArchive();
  GetTextures("CH.PAC");
  ChooseMenu("Format", "PNG");
  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  const std::string png = std::string(kSmall.rowText) + ".png";
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_FALSE(std::filesystem::exists(std::string(kSmall.rowText) + ".bmp"));

  QImage image(QString::fromStdString(png));
  // The edit below needs an indexed image: in this format setPixel takes a palette index, so 9 is
  // written as the texture's own pixel value and not as a colour.
  ASSERT_EQ(image.format(), QImage::Format_Indexed8);
  ASSERT_EQ(image.size(), QSize(kSmall.width, kSmall.length));
  for (int x = 0; x < kSmall.width; ++x) image.setPixel(x, 0, 9);  // the top row, as the preview shows it
  ASSERT_TRUE(image.save(QString::fromStdString(png)));
  ChooseMenu("Import");
  // Lists the archive again under the name still in Combo1, so that the preview shows what Import
  // wrote.
  ChooseMenu("Get Textures");
  DoubleClickRow(2);
  EXPECT_TRUE(ShowsTexture(Picture()->image(), kSmall,
                           [](int x, int y) { return y == 0 ? 9 : TestIndex(kSmall, x, y); }));
  // Leaves the preview; ClickRow below needs the list back on the screen.
  ClickPicture();

  messages_.texts.clear();
  ChooseMenu("Format", "BMP");
  ClickRow(2);
  ChooseMenu("Import");
  // Only a .png has been exported so far, so an Import that follows the format must fail on the
  // missing .bmp.
  EXPECT_THAT(messages_.texts, ElementsAre(HasSubstr(std::string(kSmall.rowText) + ".bmp: cannot open")));
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(std::filesystem::exists(std::string(kSmall.rowText) + ".bmp"));
  EXPECT_EQ(messages_.texts.back(), "Textures extracted!");
  EXPECT_THAT(StatusLine(), StartsWith("1 file written into "));
}

}  // namespace
}  // namespace pluckor::gui_test
