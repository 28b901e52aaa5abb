/*
 * Turns descriptions of small test textures into archive files in the working folder and tells the
 * tests which colour each pixel must show. Pixels and palettes follow from formulas that writing
 * and checking share: TextureOf fills an archive from TestIndex and a generated palette, and
 * ShowsTexture compares a picture with the colours TestColour takes from the same palette.
 * Exported BMP files can be altered here too, which gives an import something new to write.
 */
#include "tests/gui/window_archives.h"

#include <fstream>

#include "tests/fixture/pictures.h"

namespace pluckor::gui_test {
namespace {

// Distinct colours round the colour wheel.
constexpr fixture::Pattern kHues = fixture::Pattern::kRings;

fixture::TextureSpec TextureOf(const TestTexture& texture) {
  const std::string text = texture.rowText;
  fixture::TextureSpec recipe;
  // Keeps what follows the first underscore, so "0_wide" gives "wide"; a text without one is kept
  // whole, because npos + 1 wraps to 0.
  recipe.name = text.substr(text.find('_') + 1);
  recipe.width = static_cast<std::uint16_t>(texture.width);
  recipe.length = static_cast<std::uint16_t>(texture.length);
  recipe.pixels = fixture::PackPixels(texture.width, texture.length, texture.colors,
                                    [&](int x, int y) { return TestIndex(texture, x, y); });
  recipe.palette = fixture::PicturePalette(kHues, texture.colors);
  for (int entry = 0; entry < texture.colors; ++entry) {
    // Alpha is the last of an entry's four bytes: entry 2 has it at byte 11, which becomes 80 hex.
    recipe.palette[static_cast<std::size_t>(4 * entry + 3)] = static_cast<std::uint8_t>(TestAlpha(entry));
  }
  return recipe;
}

fixture::BuiltArchive WriteArchive(fixture::Layout layout, const std::vector<TestTexture>& textures) {
  fixture::ArchiveSpec recipe;
  recipe.layout = layout;
  recipe.sections.emplace_back();
  for (const TestTexture& texture : textures) recipe.sections[0].textures.push_back(TextureOf(texture));
  fixture::BuiltArchive archive = fixture::Build(recipe);
  WriteFile(fixture::ArchiveName(layout), archive.bytes);
  return archive;
}

}  // namespace

int TestIndex(const TestTexture& texture, int x, int y) { return (7 * x + 3 * y) % texture.colors; }

int TestAlpha(int index) {
  constexpr int kAlphas[] = {0x00, 0x40, 0x80, 0xFF};
  return kAlphas[index % 4];
}

QColor TestColour(const TestTexture& texture, int index) {
  // Asked for every pixel the tests read back, so made once per colour count.
  static const ByteArray palette16 = fixture::PicturePalette(kHues, 16);
  static const ByteArray palette256 = fixture::PicturePalette(kHues, 256);
  // A count other than 16 takes the 256-colour palette. `index` must lie below the palette's size,
  // and the colour is opaque whatever the entry's alpha.
  const ByteArray& palette = texture.colors == 16 ? palette16 : palette256;
  const auto at = static_cast<std::size_t>(4 * index);
  return QColor(palette[at], palette[at + 1], palette[at + 2]);
}

::testing::AssertionResult ShowsTexture(const QImage& image, const TestTexture& texture,
                                        const std::function<int(int x, int y)>& index) {
  for (int y = 0; y < texture.length; ++y) {
    for (int x = 0; x < texture.width; ++x) {
      // A position outside the image gives an invalid colour, so an image smaller than the texture
      // fails.
      if (image.pixelColor(x, y) != TestColour(texture, index(x, y))) {
        return ::testing::AssertionFailure() << texture.rowText << " differs at " << x << "," << y << ": "
                                             << image.pixelColor(x, y).name().toStdString() << " instead of "
                                             << TestColour(texture, index(x, y)).name().toStdString();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

fixture::BuiltArchive WriteChArchive() { return WriteChArchiveOf({std::begin(kChTextures), std::end(kChTextures)}); }

fixture::BuiltArchive WriteChArchiveOf(const std::vector<TestTexture>& textures) {
  return WriteArchive(fixture::Layout::kCh, textures);
}

fixture::BuiltArchive WriteCh2Archive() { return WriteArchive(fixture::Layout::kCh2, {{"0_solo", 12, 12, 16}}); }

std::string BmpName(const TestTexture& texture) { return std::string(texture.rowText) + ".bmp"; }

void FillBmpPixels(const std::string& name, int colors, unsigned char value) {
  constexpr std::size_t kBmpHeaderSize = 54;
  ByteArray bmp = ReadFile(name);
  ASSERT_GT(bmp.size(), kBmpHeaderSize + 4 * static_cast<std::size_t>(colors)) << name;
  // The pixels start after the header and four bytes per palette entry: at byte 118 for 16
  // colours, 1078 for 256. Padding at the row ends is overwritten too.
  std::fill(bmp.begin() + static_cast<std::ptrdiff_t>(kBmpHeaderSize + 4 * static_cast<std::size_t>(colors)),
            bmp.end(), value);
  WriteFile(name, bmp);
}

}  // namespace pluckor::gui_test
