#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixture/archive_builder.h"
#include "tests/support/files.h"

// The archives that the window tests scan: a few small textures whose every
// pixel can be predicted, written into the working folder.
namespace pluckor::gui_test {

using test_support::ReadFile;
using test_support::WriteFile;

// The textures of the test CH.PAC, all in its first section, in list order.
struct TestTexture {
  const char* rowText;
  int width;
  int length;
  int colors;
};
inline constexpr TestTexture kWide{"0_wide", 40, 30, 256};
inline constexpr TestTexture kSmall{"0_small", 8, 6, 256};
inline constexpr TestTexture kChecks{"0_checks", 10, 4, 16};
inline constexpr TestTexture kChTextures[] = {kWide, kSmall, kChecks};
// Larger than the pane on both sides.
inline constexpr TestTexture kLarge{"0_large", 600, 450, 256};
// Smaller than the pane at 1x, larger at 8x.
inline constexpr TestTexture kSquare{"0_square", 64, 64, 256};

// Pixel (x, y) of a test texture takes palette entry (7x + 3y) mod colours,
// so the two pixels of every 16-colour byte differ.
int TestIndex(const TestTexture& texture, int x, int y);

// The colour that palette entry `index` of a test texture shows.
QColor TestColour(const TestTexture& texture, int index);
// The alpha byte of palette entry `index`: 0, 40, 80 and FF hex in turn, so
// that every texture has transparent, half-covering and opaque pixels.
int TestAlpha(int index);

// Whether `image` shows the texture at its top-left corner, pixel (x, y)
// in the colour of palette entry index(x, y).
::testing::AssertionResult ShowsTexture(const QImage& image, const TestTexture& texture,
                                        const std::function<int(int x, int y)>& index);

// Writes CH.PAC with the three textures above, or CH2.PAC with one
// texture, and returns what the generator knows about it.
fixture::BuiltArchive WriteChArchive();
fixture::BuiltArchive WriteCh2Archive();
// CH.PAC holding `textures` in its first section, in this order.
fixture::BuiltArchive WriteChArchiveOf(const std::vector<TestTexture>& textures);

// The name of a texture's exported BMP file, and an edit of it: every pixel
// byte overwritten with `value`.
std::string BmpName(const TestTexture& texture);
void FillBmpPixels(const std::string& name, int colors, unsigned char value);


}  // namespace pluckor::gui_test
