#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/bmp_files.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/hostile_png.h"
#include "tests/fixture/pictures.h"
#include "commands/command_rows.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "texture/png_codec.h"
#include "texture/shown_alpha.h"

namespace pluckor {
namespace {

using fixture::Layout;
using fixture::Pattern;
using test_support::BmpRecipe;
using test_support::BmpRows;
using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::Shown;
using test_support::TestPicture;
using test_support::WriteFile;

// rfind limited to position 0 looks at the start and nowhere else, so a long text is not searched
// through.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Stops a command at its first chance.
class StoppingMessages : public RecordingMessages {
 public:
  // Answering false asks the command to stop, so it is cancelled at its first progress report.
  bool Progress(int, int) override { return false; }
};

// Three textures in CH.PAC, scanned and exported as BMP, in a scratch folder.
class Import : public testing::Test {
 protected:
  void SetUp() override {
    // A record takes 64 header bytes, the pixels and 4 bytes per palette entry: 64 + 128 + 1024 =
    // 1216, 64 + 128 + 64 = 256 (two pixels to a byte) and 64 + 64 + 1024 = 1152. The offsets used
    // in the tests follow from these.
    scanned_ = test_support::WriteAndScan(
        fixture::Build(test_support::OneSection(Layout::kCh, 0,
                                                {fixture::Picture(Pattern::kGradient, "one", 16, 8, 256),
                                                 fixture::Picture(Pattern::kChecker, "two", 16, 16, 16),
                                                 fixture::Picture(Pattern::kRings, "three", 8, 8, 256)})),
        Layout::kCh);
    ASSERT_FALSE(scanned_.outcome.failed()) << scanned_.outcome.message;
    ASSERT_EQ(scanned_.list.RowCount(), 3);
    RecordingMessages messages;
    ASSERT_FALSE(Shown(messages, ExportAll(scanned_.list, scanned_.archive, messages)).failed());
    // Taken before a test changes anything; expected archives start as copies of it.
    before_ = scanned_.archive.Read(0, scanned_.archive.size());
  }

  const TextureRow& RowAt(int number) const { return scanned_.list.Row(number); }
  std::string BmpOf(int number) const { return RowAt(number).text + ".bmp"; }
  std::size_t OffsetOf(int number) const { return static_cast<std::size_t>(RowAt(number).offset); }

  // The archive as `before_` with every palette alpha byte of the row at 128.
  void ExpectAlpha128(ByteArray& expected, int number) const {
    const TextureRow& row = RowAt(number);
    const std::int64_t paletteStart = row.offset + row.filesize - 4 * row.colors;
    for (std::int64_t e = 0; e < row.colors; ++e) {
      expected[static_cast<std::size_t>(paletteStart + 4 * e + 3)] = 128;
    }
  }

  // The row's texture as an editor shows its exported BMP: the archive's
  // last pixel row at the top.
  TestPicture AsShown(int number) const {
    const TextureRow& row = RowAt(number);
    const int width = row.width, height = row.height, colors = row.colors;
    const std::size_t offset = OffsetOf(number);
    TestPicture picture{width, height, {}, {}};
    const std::size_t paletteAt = offset + static_cast<std::size_t>(row.filesize - 4 * colors);
    for (int i = 0; i < colors; ++i) {
      const std::uint8_t* entry = &before_[paletteAt + 4 * static_cast<std::size_t>(i)];
      picture.palette.push_back({entry[0], entry[1], entry[2], 255});
    }
    for (int y = 0; y < height; ++y) {
      const std::size_t archiveRow = static_cast<std::size_t>(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const std::size_t at = offset + 64 + (colors == 256 ? archiveRow * width + x : archiveRow * width / 2 + x / 2);
        const std::uint8_t byte = before_[at];
        picture.indices.push_back(colors == 256 ? byte : x % 2 == 0 ? byte >> 4 : byte & 0x0F);
      }
    }
    return picture;
  }

  Outcome ImportRows(const std::vector<int>& numbers, RecordingMessages& messages,
                     ImageFormat format = ImageFormat::kBmp) {
    return Shown(messages, ImportSelected(scanned_.list, numbers, scanned_.archive, messages, format));
  }

  // Declared first and so destroyed last: the scanned archive goes before the folder that holds
  // its file.
  ScratchFolder folder_;
  test_support::Scanned scanned_;
  ByteArray before_;
};

TEST_F(Import, UneditedFilesChangeOnlyTheAlphaBytes) {
  RecordingMessages messages;
  ASSERT_FALSE(ImportRows({1, 2, 3}, messages).failed());
  ASSERT_EQ(messages.informed.size(), 1u);
  EXPECT_TRUE(messages.informed[0].starts_with(
      "Files Imported Successfully!\n3 rows written into CH.PAC; undo journal CH.PAC.undo: 1 command, "))
      << messages.informed[0];
  ByteArray expected = before_;
  // The BMP import sets the alpha to 128 in each entry of the row's palette, used by a pixel or
  // not, even when the file was not touched.
  for (int number = 1; number <= 3; ++number) ExpectAlpha128(expected, number);
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
}

TEST_F(Import, EditedPixelsAndPaletteGoBackIntoTheRecordWhateverTheTemplate) {
  // Row 2: 16 colours, F = 256, the palette at file bytes 54..117, pixels from 118.
  ByteArray bmp = ReadFile(BmpOf(2));
  // 54 header bytes, 16 * 4 for the palette and 16 * 16 / 2 for the pixels.
  ASSERT_EQ(bmp.size(), 246u);
  // Inclusive ranges of the BMP headers: the reserved words, the header size, the planes with the
  // bit depth, and everything from the image size to the end. The signature, file size, pixel
  // offset, width, height and compression stay intact. The import has to succeed with the rest
  // overwritten.
  for (const auto& [first, last] : {std::pair{6, 9}, {14, 17}, {26, 29}, {34, 53}}) {
    std::fill(bmp.begin() + first, bmp.begin() + last + 1, 0xEE);  // the template's own fields
  }
  // The first pixel byte, and below it the last. The file stores its rows bottom-up, which is the
  // archive's own order, so they land unflipped at record bytes 64 and 64 + 127 = 191.
  bmp[118] = 0x5A;
  bmp.back() = 0xC3;
  // A BMP entry is blue, green, red and a fourth byte; the record has red first. The 0x40 is
  // dropped and 0x80 written in its place.
  std::copy_n(ByteArray{0x30, 0x20, 0x10, 0x40}.begin(), 4, bmp.begin() + 54);
  WriteFile(BmpOf(2), bmp);
  RecordingMessages messages;
  ASSERT_FALSE(ImportRows({2}, messages).failed());

  const std::size_t offset = OffsetOf(2);
  ByteArray expected = before_;
  ExpectAlpha128(expected, 2);
  expected[offset + 64] = 0x5A;
  expected[offset + 191] = 0xC3;
  std::copy_n(ByteArray{0x10, 0x20, 0x30, 0x80}.begin(), 4,
              expected.begin() + static_cast<std::ptrdiff_t>(offset + 192));
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
  // A fresh scan finds the same rows, so the edit did not disturb what the list is made from.
  EXPECT_EQ(test_support::Scan("CH.PAC").list.rows(), scanned_.list.rows());
}

// The same picture saved the ways editors save it imports as the exported
// file does: rows map back the same way whatever their order and format.
TEST_F(Import, EveryLayoutOfTheSamePictureImportsAlike) {
  const struct {
    const char* name;
    BmpRecipe recipe;
  } layouts[] = {
      {"top-down", {40, 8, 0, BmpRows::kTopDown}},
      {"124-byte header", {124, 8}},
      {"core header", {12, 8}},
      {"RLE8", {40, 8, 1}},
      {"RLE4", {124, 4, 2}},
      {"4-bit top-down", {108, 4, 0, BmpRows::kTopDown}},
      {"24-bit", {40, 24}},
      {"32-bit bit fields", {124, 32, 3}},
  };
  for (const auto& layout : layouts) {
    for (const int number : {1, 2}) {
      const bool sixteen = RowAt(number).colors == 16;
      if (!sixteen && layout.recipe.bitCount == 4) continue;
      SCOPED_TRACE(std::string(layout.name) + ", row " + RowAt(number).text);
      WriteFile("CH.PAC", before_);
      scanned_.archive = ArchiveBytes::Open("CH.PAC");  // the archive put back is a new file
      WriteFile(BmpOf(number), test_support::MakeBmp(layout.recipe, AsShown(number)));
      RecordingMessages messages;
      const Outcome outcome = ImportRows({number}, messages);
      ASSERT_FALSE(outcome.failed()) << outcome.message;
      ByteArray expected = before_;
      ExpectAlpha128(expected, number);
      EXPECT_EQ(ReadFile("CH.PAC"), expected);
    }
  }
}

TEST_F(Import, AnEightBitFileForASixteenColourTextureKeepsItsIndices) {
  TestPicture picture = AsShown(2);
  // The 240 entries added are one and the same grey and no pixel points at them, so they must not
  // count as extra colours.
  picture.palette.resize(256, Rgba{9, 9, 9, 255});  // indices still all below 16
  WriteFile(BmpOf(2), test_support::MakeBmp({40, 8}, picture));
  RecordingMessages messages;
  ASSERT_FALSE(ImportRows({2}, messages).failed());
  ByteArray expected = before_;
  ExpectAlpha128(expected, 2);
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
}

TEST_F(Import, ColoursOutsideThePaletteRebuildItAndTheMessageSaysSo) {
  // 8 x 8 of 256 entries, most of them unused; the top row as shown, and
  // every other pixel of entry 0, in a colour the palette does not hold.
  TestPicture picture = AsShown(3);
  for (int x = 0; x < 8; ++x) picture.indices[static_cast<std::size_t>(x)] = 0;
  picture.palette[0] = {255, 0, 255, 255};
  WriteFile(BmpOf(3), test_support::MakeBmp({40, 24}, picture));
  RecordingMessages messages;
  ASSERT_FALSE(ImportRows({3}, messages).failed());
  ASSERT_EQ(messages.informed.size(), 1u);
  EXPECT_TRUE(Contains(messages.informed[0], "new palette")) << messages.informed[0];
  EXPECT_TRUE(Contains(messages.informed[0], RowAt(3).text + " (" + BmpOf(3) + ", 24-bit, entry 0 recoloured)"))
      << messages.informed[0];

  // The archive's last row holds one entry everywhere, and that entry is pink.
  const ByteArray after = ReadFile("CH.PAC");
  const std::size_t lastRow = OffsetOf(3) + 64 + 7 * 8;
  const std::uint8_t entry = after[lastRow];
  for (std::size_t x = 0; x < 8; ++x) EXPECT_EQ(after[lastRow + x], entry);
  const std::size_t palette = OffsetOf(3) + 64 + 64 + 4 * entry;
  EXPECT_EQ(ByteArray(after.begin() + static_cast<std::ptrdiff_t>(palette),
                      after.begin() + static_cast<std::ptrdiff_t>(palette + 4)),
            (ByteArray{255, 0, 255, 0x80}));
}

// A 16-colour texture edited with one new colour in 10 pixels, its entry 0
// used by one pixel only: that pixel gives way to a near colour, the new
// colour takes entry 0, and every other pixel keeps its index.
TEST_F(Import, AReducedPaletteKeepsTheIndicesOfTheColoursThatStay) {
  TestPicture picture = AsShown(2);
  const Rgba pink{255, 0, 255, 255};
  ASSERT_EQ(std::find(picture.palette.begin(), picture.palette.end(), pink), picture.palette.end());
  picture.palette.push_back(pink);
  ByteArray wanted(256, 15);  // entry e at e + 1 pixels, the rest entry 15
  for (std::size_t e = 0, k = 0; e < 16; ++e) {
    for (std::size_t n = 0; n <= e; ++n) wanted[k++] = static_cast<std::uint8_t>(e);
  }
  picture.indices = wanted;
  for (std::size_t k = 200; k < 210; ++k) picture.indices[k] = 16;  // pink
  WriteFile(BmpOf(2), test_support::MakeBmp({40, 24}, picture));

  RecordingMessages messages;
  const Outcome outcome = ImportRows({2}, messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_TRUE(
      Contains(outcome.message, RowAt(2).text + " (" + BmpOf(2) + ", 24-bit, reduced to 16 colours, entry 0 changed)"))
      << outcome.message;
  const ByteArray after = ReadFile("CH.PAC");
  const std::size_t pixels = OffsetOf(2) + 64;
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 16; ++x) {
      const std::size_t k = y * 16 + x;
      const std::uint8_t pair = after[pixels + (15 - y) * 8 + x / 2];  // the archive's rows bottom-up
      const int index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
      if (k == 0) {
        EXPECT_NE(index, 0) << "the one pixel of entry 0 gives way";
      } else {
        EXPECT_EQ(index, picture.indices[k] == 16 ? 0 : picture.indices[k]) << x << "," << y;
      }
    }
  }
  const std::size_t paletteAt = pixels + 128;
  EXPECT_EQ(ByteArray(after.begin() + static_cast<std::ptrdiff_t>(paletteAt),
                      after.begin() + static_cast<std::ptrdiff_t>(paletteAt + 4)),
            (ByteArray{255, 0, 255, 0x80}));
  for (std::size_t e = 1; e < 16; ++e) {
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(after[paletteAt + 4 * e + c], before_[paletteAt + 4 * e + c]) << e;
  }
}

// An editor that saves the palette in another order, or a truecolour file,
// gives the pixels their colours back through the archive's own entries.
TEST_F(Import, TheArchivesPaletteOrderStaysWhateverOrderTheFileHas) {
  const Rgba pink{255, 0, 255, 255};
  const struct {
    const char* name;
    BmpRecipe recipe;
    bool permute;
    bool recolour;
    const char* said;  // in the closing message, after the row and its file
  } cases[] = {
      {"a reversed palette, nothing else changed", {40, 8}, true, false, nullptr},
      {"a recolour saved as truecolour", {40, 24}, false, true, "24-bit, entry %d recoloured)"},
      {"a recolour in a reversed palette", {40, 8}, true, true, "8-bit, entry %d recoloured)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("CH.PAC", before_);
    scanned_ = test_support::Scan("CH.PAC");
    TestPicture picture = AsShown(3);  // 8 x 8 of 256 entries, most of them unused
    const std::uint8_t recoloured = picture.indices[0];
    if (c.recolour) picture.palette[recoloured] = pink;
    if (c.permute) {
      std::reverse(picture.palette.begin(), picture.palette.end());
      for (std::uint8_t& index : picture.indices) index = static_cast<std::uint8_t>(255 - index);
    }
    WriteFile(BmpOf(3), test_support::MakeBmp(c.recipe, picture));
    RecordingMessages messages;
    const Outcome outcome = ImportRows({3}, messages);
    ASSERT_FALSE(outcome.failed()) << outcome.message;

    ByteArray expected = before_;
    ExpectAlpha128(expected, 3);
    const std::size_t entry = OffsetOf(3) + 64 + 64 + 4 * std::size_t{recoloured};
    if (c.recolour) std::copy_n(ByteArray{255, 0, 255}.begin(), 3, expected.begin() + static_cast<std::ptrdiff_t>(entry));
    const ByteArray after = ReadFile("CH.PAC");
    const auto differ = std::mismatch(after.begin(), after.end(), expected.begin(), expected.end());
    EXPECT_EQ(differ.first, after.end()) << "first differs at byte " << differ.first - after.begin() << " of the row at "
                                         << OffsetOf(3) << "; " << outcome.message;
    if (c.said) {
      char said[64];
      std::snprintf(said, sizeof said, c.said, recoloured);
      EXPECT_TRUE(Contains(outcome.message, RowAt(3).text + " (" + BmpOf(3) + ", " + said)) << outcome.message;
    } else {
      EXPECT_FALSE(Contains(outcome.message, "new palette")) << outcome.message;
    }
    EXPECT_EQ(Contains(outcome.message, "another order than the archive, so the file's order was not used: each "
                                        "pixel took the archive's entry of its colour: " +
                                            RowAt(3).text + " (" + BmpOf(3) + ")"),
              c.permute)
        << outcome.message;
  }
}

// New colours take the entries the edit emptied before unused ones, each
// the entry whose pixels it took most; where two entries hold one colour, a
// pixel that kept its colour keeps its entry.
TEST_F(Import, NewColoursTakeTheEntriesTheEditEmptied) {
  TestPicture picture = AsShown(3);
  const std::uint8_t first = picture.indices[0];
  const auto other = std::find_if(picture.indices.begin(), picture.indices.end(),
                                  [&](std::uint8_t index) { return index != first; });
  ASSERT_NE(other, picture.indices.end());
  const std::uint8_t second = *other;
  // Two new colours swap places: the one painted over `first`'s pixels is
  // seen there first, but `second`'s pixels took the other one.
  const Rgba pink{255, 0, 255, 255}, lime{0, 255, 0, 255};
  picture.palette[first] = lime;
  picture.palette[second] = pink;
  WriteFile(BmpOf(3), test_support::MakeBmp({40, 24}, picture));
  RecordingMessages messages;
  const Outcome outcome = ImportRows({3}, messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  const ByteArray after = ReadFile("CH.PAC");
  const std::size_t pixels = OffsetOf(3) + 64;
  for (std::size_t k = 0; k < 64; ++k) {
    EXPECT_EQ(after[pixels + k], before_[pixels + k]) << k;  // every pixel kept its index
  }
  const auto rgb = [&](std::uint8_t index) {
    const std::size_t at = pixels + 64 + 4 * std::size_t{index};
    return ByteArray(after.begin() + static_cast<std::ptrdiff_t>(at), after.begin() + static_cast<std::ptrdiff_t>(at + 3));
  };
  EXPECT_EQ(rgb(first), (ByteArray{0, 255, 0}));
  EXPECT_EQ(rgb(second), (ByteArray{255, 0, 255}));
  const std::string both = std::to_string(std::min(first, second)) + " and " + std::to_string(std::max(first, second));
  EXPECT_TRUE(Contains(outcome.message, "24-bit, entries " + both + " recoloured)")) << outcome.message;
}

TEST_F(Import, WrongFilesRefuseTheWholeImportAndNameEachOne) {
  // Just the declared size is swapped: 16 * 8 and 8 * 16 pixels take the same number of bytes, so
  // a check of the length alone would let this file through.
  WriteFile(BmpOf(1), test_support::MakeBmp({40, 8}, [&] {
              TestPicture rotated = AsShown(1);
              std::swap(rotated.width, rotated.height);
              return rotated;
            }()));
  // The exported file has 14 + 40 + 256 * 4 + 8 * 8 = 1142 bytes, so this one ends up with 1143.
  ByteArray longer = ReadFile(BmpOf(3));
  longer.push_back(0);
  WriteFile(BmpOf(3), longer);
  RecordingMessages messages;
  // Row 2 has a good file, but it is not written either: one bad file holds back the whole
  // selection. The message lists the bad ones in row order.
  const Outcome outcome = ImportRows({1, 2, 3}, messages);
  ASSERT_TRUE(outcome.failed());
  const std::string rotated = BmpOf(1) + " is 8 × 16, but the texture is 16 × 8.";
  const std::string tooLong = BmpOf(3) +
                              " holds 1 byte after its pixel data (1143 bytes; its header needs 1142). Save it again "
                              "without them, or as PNG.";
  EXPECT_EQ(outcome.message,
            "Import file is incorrect size\n" + rotated + "\n" + tooLong + "\nNothing was written into CH.PAC.");
  EXPECT_TRUE(messages.informed.empty());
  EXPECT_EQ(ReadFile("CH.PAC"), before_);
}

TEST_F(Import, WrongLengthIsTheFirstLineWhereItIsTheOnlyProblem) {
  for (const int change : {+1, -1, -1100}) {
    SCOPED_TRACE(change);
    const ByteArray original = ReadFile(BmpOf(2));
    ByteArray bmp = original;
    // The change is limited to -200, so -1100 leaves 246 - 200 = 46 bytes, fewer than the 54 of
    // the headers. The other two values miss the right length by a single byte.
    bmp.resize(static_cast<std::size_t>(static_cast<int>(bmp.size()) + std::max(change, -200)));
    WriteFile(BmpOf(2), bmp);
    RecordingMessages messages;
    const Outcome outcome = ImportRows({1, 2, 3}, messages);
    ASSERT_TRUE(outcome.failed());
    EXPECT_TRUE(
        StartsWith(outcome.message, "Import file is incorrect size\n" + BmpOf(2) + (change > 0 ? " holds " : " is ")))
        << outcome.message;
    EXPECT_EQ(ReadFile("CH.PAC"), before_);
    WriteFile(BmpOf(2), original);
  }
  // Not a length problem: no such first line.
  ByteArray notBmp = ReadFile(BmpOf(2));
  notBmp[0] = 'X';
  WriteFile(BmpOf(2), notBmp);
  RecordingMessages messages;
  EXPECT_EQ(ImportRows({2}, messages).message,
            BmpOf(2) + " is not a BMP file: it does not begin with \"BM\".\nNothing was written into CH.PAC.");
}

// Two bytes after the pixel data, as some paint programs write them: refused
// alike whatever the layout, by what the header says the pixels need.
TEST_F(Import, BytesAfterThePixelDataAreRefusedTheSameWayForEveryLayout) {
  const struct {
    const char* name;
    std::optional<BmpRecipe> recipe;  // none: the exported file itself
  } layouts[] = {
      {"as exported", std::nullopt},
      {"top-down", BmpRecipe{40, 8, 0, BmpRows::kTopDown}},
      {"124-byte header", BmpRecipe{124, 8}},
      {"core header", BmpRecipe{12, 8}},
      {"RLE8", BmpRecipe{40, 8, 1}},
      {"RLE4", BmpRecipe{124, 4, 2}},
      {"24-bit", BmpRecipe{40, 24}},
      {"32-bit bit fields", BmpRecipe{124, 32, 3}},
  };
  for (const auto& layout : layouts) {
    for (const int number : {1, 2}) {
      const bool sixteen = RowAt(number).colors == 16;
      if (!sixteen && layout.recipe && layout.recipe->bitCount == 4) continue;
      SCOPED_TRACE(std::string(layout.name) + ", row " + RowAt(number).text);
      const ByteArray exported = ReadFile(BmpOf(number));
      ByteArray file = layout.recipe ? test_support::MakeBmp(*layout.recipe, AsShown(number)) : exported;
      const std::size_t needs = file.size();
      file.insert(file.end(), {0, 0});
      WriteFile(BmpOf(number), file);
      RecordingMessages messages;
      EXPECT_EQ(ImportRows({number}, messages).message,
                "Import file is incorrect size\n" + BmpOf(number) + " holds 2 bytes after its pixel data (" +
                    std::to_string(needs + 2) + " bytes; its header needs " + std::to_string(needs) +
                    "). Save it again without them, or as PNG.\nNothing was written into CH.PAC.");
      EXPECT_EQ(ReadFile("CH.PAC"), before_);
      WriteFile(BmpOf(number), exported);
    }
  }
}

TEST_F(Import, MissingFileRefusesTheImport) {
  // One missing file among three: rows 1 and 3 must not be written either.
  std::filesystem::remove(BmpOf(2));
  RecordingMessages messages;
  const Outcome outcome = ImportRows({1, 2, 3}, messages);
  ASSERT_TRUE(outcome.failed());
  EXPECT_TRUE(Contains(outcome.message, BmpOf(2) + ": cannot open")) << outcome.message;
  EXPECT_TRUE(messages.informed.empty());
  EXPECT_EQ(ReadFile("CH.PAC"), before_);
}

// Export, edit, import, export again and import again, with no Get Textures
// between: the second export writes what the import wrote, never the bytes
// the scan saw, so the edit survives both round trips.
TEST_F(Import, ASecondExportAfterAnImportWritesTheImportedPixels) {
  const std::size_t pixelsAt = 54 + 4 * static_cast<std::size_t>(RowAt(1).colors);
  ByteArray edited = ReadFile(BmpOf(1));
  for (std::size_t at = pixelsAt; at < edited.size(); ++at) edited[at] ^= 0xFF;
  WriteFile(BmpOf(1), edited);
  RecordingMessages messages;
  ASSERT_FALSE(ImportRows({1}, messages).failed());
  const ByteArray imported = ReadFile("CH.PAC");
  ASSERT_NE(imported, before_);

  ASSERT_FALSE(Shown(messages, ExportSelected(scanned_.list, {1}, scanned_.archive, messages)).failed());
  const ByteArray again = ReadFile(BmpOf(1));
  ASSERT_EQ(again.size(), edited.size());
  EXPECT_TRUE(std::equal(again.begin() + static_cast<std::ptrdiff_t>(pixelsAt), again.end(),
                         edited.begin() + static_cast<std::ptrdiff_t>(pixelsAt)));
  ASSERT_FALSE(ImportRows({1}, messages).failed());
  EXPECT_EQ(ReadFile("CH.PAC"), imported);
}

TEST_F(Import, PreviewModeAndNoSelectionSayWhatToDoAndWriteNothing) {
  RecordingMessages preview;
  EXPECT_FALSE(Shown(preview, ImportInPreviewMode()).failed());
  ASSERT_EQ(preview.informed.size(), 1u);
  EXPECT_TRUE(Contains(preview.informed[0], "click the picture to return to the list")) << preview.informed[0];

  RecordingMessages none;
  // An empty selection is not a failure; it ends with a message that counts 0 textures.
  EXPECT_FALSE(ImportRows({}, none).failed());
  EXPECT_EQ(none.informed, std::vector<std::string>{"Files Imported Successfully!\n0 textures: select rows first"});
  EXPECT_EQ(ReadFile("CH.PAC"), before_);
}

TEST_F(Import, StoppingBeforeTheWriteWritesNothing) {
  StoppingMessages messages;
  // Stopping has an outcome kind of its own, and the user is still told in a message how it ended.
  EXPECT_EQ(ImportRows({1, 2, 3}, messages).kind, Outcome::Kind::kCancelled);
  ASSERT_EQ(messages.informed.size(), 1u);
  EXPECT_TRUE(Contains(messages.informed[0], "nothing was written")) << messages.informed[0];
  EXPECT_EQ(ReadFile("CH.PAC"), before_);
}

TEST_F(Import, MissingTargetIsNotCreated) {
  std::filesystem::remove("CH.PAC");
  // Wine, unlike Windows and POSIX systems, keeps the name of a removed file
  // that the scan still holds open.
  if (test_support::Exists("CH.PAC")) GTEST_SKIP() << "the removed archive's name stays while it is open";
  RecordingMessages messages;
  const Outcome outcome = ImportRows({1, 2, 3}, messages);
  ASSERT_TRUE(outcome.failed());
  EXPECT_TRUE(Contains(outcome.message, "CH.PAC")) << outcome.message;
  EXPECT_FALSE(test_support::Exists("CH.PAC"));
}

// A target cut inside, at or before the record: nothing is written and the
// file keeps its length.
TEST_F(Import, RecordOutsideTheTargetFails) {
  const std::int64_t offset = RowAt(3).offset;
  for (const std::int64_t cut : {offset + 100, offset + 64, offset - 1}) {
    SCOPED_TRACE(cut);
    const ByteArray target(before_.begin(), before_.begin() + cut);
    WriteFile("CH.PAC", target);
    RecordingMessages messages;
    const Outcome outcome = ImportRows({3}, messages);
    ASSERT_TRUE(outcome.failed());
    EXPECT_TRUE(Contains(outcome.message, "CH.PAC")) << outcome.message;
    EXPECT_EQ(ReadFile("CH.PAC"), target);
  }
}

// PNG files go out upright with their alpha scaled, and come back byte for
// byte while untouched, whatever the alpha bytes.
class PngImport : public Import {
 protected:
  void ExportPng() {
    RecordingMessages messages;
    ASSERT_FALSE(Shown(messages, ExportSelected(scanned_.list, AllRows(scanned_.list), scanned_.archive, messages,
                                                ImageFormat::kPng))
                     .failed());
  }
  std::string PngOf(int number) const { return RowAt(number).text + ".png"; }
};

TEST_F(PngImport, UntouchedFilesLeaveTheArchiveByteIdentical) {
  // Every alpha value somewhere, above 80 hex too.
  ByteArray archive = before_;
  // The palette of row 1 follows 64 header bytes and 16 * 8 pixels. It has 256 entries, enough to
  // give entry e the alpha e and so cover each value once.
  const std::size_t palette = OffsetOf(1) + 64 + 16 * 8;
  for (std::size_t e = 0; e < 256; ++e) archive[palette + 4 * e + 3] = static_cast<std::uint8_t>(e);
  WriteFile("CH.PAC", archive);
  // The archive was changed behind the fixture's back, so it is scanned again, and `before_` moves
  // along with it.
  scanned_ = test_support::Scan("CH.PAC");
  before_ = archive;
  ExportPng();
  RecordingMessages messages;
  // 80 hex and FF hex both show as 255 in the file, so the shown alpha alone cannot tell them
  // apart; an untouched palette must come back exactly all the same.
  ASSERT_FALSE(ImportRows({1, 2, 3}, messages, ImageFormat::kPng).failed());
  EXPECT_EQ(ReadFile("CH.PAC"), before_);
  ASSERT_EQ(messages.informed.size(), 1u);
  EXPECT_TRUE(messages.informed[0].starts_with(
      "Files Imported Successfully!\n3 rows written into CH.PAC; undo journal CH.PAC.undo: 1 command, "))
      << messages.informed[0];
}

// An editor's save drops the export's private chunk, so the file shows only
// the scaled alpha, opaque for every byte from 80 hex up: an entry still
// showing what the archive's byte shows keeps that byte, chunk or not; only
// an alpha the modder changed is written, scaled back.
TEST_F(PngImport, AlphaTheFileStillShowsKeepsTheArchivesByteWithOrWithoutThePrivateChunk) {
  const struct {
    std::uint8_t archive;
    std::uint8_t editedShown;  // what the modder sets tRNS to
    std::uint8_t written;      // and the archive byte that gives
  } entries[] = {
      {0x00, 255, 0x80}, {0x40, 0, 0x00}, {0x7F, 128, 0x40}, {0x80, 128, 0x40}, {0x81, 253, 0x7F}, {0xFF, 0, 0x00},
  };
  ByteArray archive = before_;
  const std::size_t palette = OffsetOf(2) + 64 + 128;
  for (std::size_t e = 0; e < std::size(entries); ++e) archive[palette + 4 * e + 3] = entries[e].archive;
  for (const bool chunk : {true, false}) {
    for (const bool edited : {false, true}) {
      SCOPED_TRACE(std::string(chunk ? "with" : "without") + " the private chunk, alpha " +
                   (edited ? "edited" : "untouched"));
      WriteFile("CH.PAC", archive);
      scanned_ = test_support::Scan("CH.PAC");
      ExportPng();
      const DecodedPicture exported = ReadPng(ReadFile(PngOf(2)), 16, 16);
      ASSERT_TRUE(exported.archiveAlpha.has_value());
      std::vector<Rgba> shown = exported.palette;
      ByteArray expected = archive;
      for (std::size_t e = 0; edited && e < std::size(entries); ++e) {
        shown[e].alpha = entries[e].editedShown;
        expected[palette + 4 * e + 3] = entries[e].written;
      }
      WriteFile(PngOf(2),
                EncodeIndexedPng({16, 16, 4, exported.indices, shown,
                                  chunk ? std::span<const std::uint8_t>(*exported.archiveAlpha) : std::span<const std::uint8_t>()}));
      RecordingMessages messages;
      ASSERT_FALSE(ImportRows({2}, messages, ImageFormat::kPng).failed());
      EXPECT_EQ(ReadFile("CH.PAC"), expected);
    }
  }
}

TEST_F(PngImport, FilesAreUprightWithScaledAlpha) {
  ByteArray archive = before_;
  const std::size_t palette = OffsetOf(2) + 64 + 128;
  const std::uint8_t alphas[] = {0x00, 0x40, 0x80, 0xFF};
  for (std::size_t e = 0; e < 4; ++e) archive[palette + 4 * e + 3] = alphas[e];
  WriteFile("CH.PAC", archive);
  scanned_ = test_support::Scan("CH.PAC");
  ExportPng();
  const DecodedPicture png = ReadPng(ReadFile(PngOf(2)), 16, 16);
  ASSERT_TRUE(png.indexed);
  EXPECT_EQ(png.kind, "4-bit indexed PNG");
  EXPECT_EQ(png.indices[0], archive[OffsetOf(2) + 64] >> 4);  // the archive's first pixel at the top left
  EXPECT_EQ(png.indices[1], archive[OffsetOf(2) + 64] & 0x0F);
  // The archive's 0x80 counts as opaque: 0x40 gives 64 * 255 / 128 = 127.5, rounded to 128, and
  // 0xFF is held at 255.
  const std::uint8_t shown[] = {0, 128, 255, 255};
  for (std::size_t e = 0; e < 4; ++e) {
    EXPECT_EQ(png.palette[e],
              (Rgba{archive[palette + 4 * e], archive[palette + 4 * e + 1], archive[palette + 4 * e + 2], shown[e]}));
  }
}

TEST_F(PngImport, EditedTransparencyIsScaledBackAndTheRestKeepsItsBytes) {
  ExportPng();
  const DecodedPicture exported = ReadPng(ReadFile(PngOf(2)), 16, 16);
  std::vector<Rgba> palette = exported.palette;
  palette[0].alpha = 0;
  palette[1].alpha = 128;
  WriteFile(PngOf(2), EncodeIndexedPng({16, 16, 4, exported.indices, palette, {}}));
  RecordingMessages messages;
  ASSERT_FALSE(ImportRows({2}, messages, ImageFormat::kPng).failed()) << messages.informed.size();
  const ByteArray after = ReadFile("CH.PAC");
  const std::size_t at = OffsetOf(2) + 64 + 128;
  EXPECT_EQ(after[at + 3], 0x00);
  EXPECT_EQ(after[at + 7], 0x40);
  for (std::size_t e = 2; e < 16; ++e) EXPECT_EQ(after[at + 4 * e + 3], before_[at + 4 * e + 3]) << e;
  EXPECT_EQ(ByteArray(after.begin() + static_cast<std::ptrdiff_t>(OffsetOf(2)),
                      after.begin() + static_cast<std::ptrdiff_t>(at)),
            ByteArray(before_.begin() + static_cast<std::ptrdiff_t>(OffsetOf(2)),
                      before_.begin() + static_cast<std::ptrdiff_t>(at)));
}

// A file whose pixels use an index past the end of its palette (as
// pngcrush writes when it cuts the palette short): those pixels keep the
// archive's entry, and the closing message names it.
TEST_F(PngImport, AnIndexBeyondTheFilesPaletteKeepsTheArchivesEntry) {
  TestPicture picture = AsShown(2);  // 16 colours, 16 x 16
  std::vector<std::uint8_t> upright;
  for (int y = 15; y >= 0; --y) {
    upright.insert(upright.end(), picture.indices.begin() + 16 * y, picture.indices.begin() + 16 * (y + 1));
  }
  upright[0] = 15;
  ByteArray expected = before_;
  std::uint8_t& firstPair = expected[OffsetOf(2) + 64];
  firstPair = static_cast<std::uint8_t>(0xF0 | (firstPair & 0x0F));
  const std::size_t paletteAt = OffsetOf(2) + 64 + 128;
  std::vector<std::uint8_t> alpha;
  for (std::size_t e = 0; e < 15; ++e) alpha.push_back(before_[paletteAt + 4 * e + 3]);
  picture.palette.resize(15);
  for (std::size_t e = 0; e < 15; ++e) picture.palette[e].alpha = ShownAlpha(alpha[e]);
  WriteFile(PngOf(2), EncodeIndexedPng({16, 16, 4, upright, picture.palette, alpha}));
  RecordingMessages messages;
  const Outcome outcome = ImportRows({2}, messages, ImageFormat::kPng);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
  EXPECT_TRUE(Contains(outcome.message, "use palette entries beyond the end of their palette, and those pixels kept "
                                        "the archive's colour: " +
                                            RowAt(2).text + " (" + PngOf(2) + ": entry 15)"))
      << outcome.message;
}

TEST_F(PngImport, RotatedFileIsRefusedByName) {
  ExportPng();
  const DecodedPicture exported = ReadPng(ReadFile(PngOf(1)), 16, 8);
  // 128 pixels fit both shapes, so the file is a valid picture with the wrong width and height.
  // The message expected below goes straight to the file's name, without the line about an
  // incorrect size.
  WriteFile(PngOf(1), EncodeIndexedPng({8, 16, 8, exported.indices, exported.palette, {}}));
  RecordingMessages messages;
  EXPECT_EQ(ImportRows({1}, messages, ImageFormat::kPng).message,
            PngOf(1) + " is 8 × 16, but the texture is 16 × 8.\nNothing was written into CH.PAC.");
  EXPECT_EQ(ReadFile("CH.PAC"), before_);
}

// A 16 x 16 texture and a PNG file that inflates to about 15 GiB, as big as
// the length cap for its files allows: refused at once, by name. One that
// inflates to 900 MiB, within the allowance, imports its picture at once.
TEST_F(PngImport, ZlibBombsAreDecidedAtOnce) {
  // The last argument counts MiB: 15 * 1024 of them are 15 GiB.
  WriteFile(PngOf(2), fixture::InflatingPng(16, 16, 15 * 1024));
  RecordingMessages messages;
  const Outcome bomb = ImportRows({2}, messages, ImageFormat::kPng);
  EXPECT_TRUE(StartsWith(bomb.message, PngOf(2) + " holds ")) << bomb.message;
  EXPECT_TRUE(Contains(bomb.message, " bytes of compressed pixels, far more than a 16 × 16 picture can need"))
      << bomb.message;
  EXPECT_EQ(ReadFile("CH.PAC"), before_);

  WriteFile(PngOf(2), fixture::InflatingPng(16, 16, 900));
  ASSERT_FALSE(ImportRows({2}, messages, ImageFormat::kPng).failed());
  const ByteArray after = ReadFile("CH.PAC");
  const std::size_t pixels = OffsetOf(2) + 64;
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 16; x += 2) {
      // The picture holds (x + y) % 16 at each pixel, and x steps by two to take a byte at a time:
      // at x = 14, y = 1 the halves are 15 and 16 % 16 = 0, so 0xF0. PNG rows are not flipped.
      ASSERT_EQ(after[pixels + 8 * y + x / 2], ((x + y) % 16) << 4 | (x + y + 1) % 16) << x << "," << y;
    }
  }
}

// Odd widths of 16 colours, whose rows hold one column more or fewer than
// the width says, and a height of one row.
TEST(PngOddShapes, UntouchedFilesComeBackByteForByte) {
  ScratchFolder folder;
  test_support::Scanned scanned = test_support::WriteAndScan(
      fixture::Build(test_support::OneSection(Layout::kCh2, 0,
                                              {fixture::Picture(Pattern::kStripes, "five", 5, 3, 16),
                                               fixture::Picture(Pattern::kStripes, "seven", 7, 3, 16),
                                               fixture::Picture(Pattern::kGradient, "line", 9, 1, 256)})),
      Layout::kCh2);
  RecordingMessages messages;
  const ByteArray before = ReadFile("CH2.PAC");
  ASSERT_FALSE(
      Shown(messages, ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng))
          .failed());
  ASSERT_FALSE(
      Shown(messages, ImportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng))
          .failed());
  EXPECT_EQ(ReadFile("CH2.PAC"), before);
}

TEST(ImportNames, RowsThatShareANameUseNumberedFilesBothWays) {
  ScratchFolder folder;
  const fixture::BuiltArchive built =
      fixture::Build(test_support::OneSection(Layout::kCh, 0,
                                              {fixture::Picture(Pattern::kChecker, "twin", 8, 8, 16),
                                               fixture::Picture(Pattern::kRings, "twin", 8, 8, 256)}));
  test_support::Scanned scanned = test_support::WriteAndScan(built, Layout::kCh);
  ASSERT_EQ(scanned.list.RowCount(), 2);
  RecordingMessages messages;
  ASSERT_FALSE(
      Shown(messages, ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng))
          .failed());
  const std::string renamed =
      "These rows share their name with another row, so their files are numbered: 0_twin → 0_twin~2.png";
  ASSERT_EQ(messages.informed.size(), 1u);
  EXPECT_TRUE(Contains(messages.informed[0], "\n" + renamed)) << messages.informed[0];
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"0_twin.png", "0_twin~2.png", "CH.PAC"}));
  ASSERT_FALSE(
      Shown(messages, ImportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng))
          .failed());
  EXPECT_TRUE(Contains(messages.informed[1], "\n" + renamed)) << messages.informed[1];
  // Untouched PNG files come back byte for byte, so a file that went into the
  // other row would show.
  EXPECT_EQ(ReadFile("CH.PAC"), built.bytes);
}

// Names that hold what a Windows file name cannot, or that differ only in
// letter case, still give every row a file of its own on every system, which
// the import finds again.
TEST(ImportNames, EveryNameGivesAFileOfItsOwnThatTheImportFinds) {
  ScratchFolder folder;
  const fixture::BuiltArchive built = fixture::Build(test_support::OneSection(
      Layout::kCh, 0,
      {fixture::Picture(Pattern::kChecker, "a:b", 8, 8, 16), fixture::Picture(Pattern::kRings, "A:B", 8, 8, 256),
       fixture::Picture(Pattern::kStripes, "<q>|\"?*", 8, 4, 16), fixture::Picture(Pattern::kDiamond, "a_b", 4, 4, 256)}));
  test_support::Scanned scanned = test_support::WriteAndScan(built, Layout::kCh);
  ASSERT_EQ(scanned.list.RowCount(), 4);
  RecordingMessages messages;
  const Outcome exported = ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng);
  ASSERT_FALSE(exported.failed()) << exported.message;
  EXPECT_EQ(folder.Files().size(), 5u);
  const Outcome imported = ImportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng);
  ASSERT_FALSE(imported.failed()) << imported.message;
  EXPECT_EQ(ReadFile("CH.PAC"), built.bytes);
}


// Enough rows that the files are checked and read on several threads, each
// texture's pixels its own, so that a file that went into another row
// would show.
class ImportOfManyRows : public testing::Test {
 protected:
  static constexpr int kRows = 120;

  void SetUp() override {
    std::vector<fixture::TextureSpec> textures;
    for (int k = 0; k < kRows; ++k) {
      fixture::TextureSpec texture = fixture::Picture(k % 2 ? Pattern::kRings : Pattern::kChecker,
                                                      "t" + std::to_string(k), 8, 8, k % 3 ? 16 : 256);
      texture.pixels[0] = static_cast<std::uint8_t>(k);
      textures.push_back(std::move(texture));
    }
    built_ = fixture::Build(test_support::OneSection(Layout::kCh, 0, std::move(textures)));
    scanned_ = test_support::WriteAndScan(built_, Layout::kCh);
    ASSERT_EQ(scanned_.list.RowCount(), kRows);
  }

  Outcome Export(ImageFormat format) {
    RecordingMessages messages;
    return Shown(messages, ExportSelected(scanned_.list, AllRows(scanned_.list), scanned_.archive, messages, format));
  }
  Outcome ImportAll(RecordingMessages& messages, ImageFormat format = ImageFormat::kBmp) {
    return Shown(messages, ImportSelected(scanned_.list, AllRows(scanned_.list), scanned_.archive, messages, format));
  }
  const TextureRow& RowAt(int number) const { return scanned_.list.Row(number); }
  std::string BmpOf(int number) const { return RowAt(number).text + ".bmp"; }

  ScratchFolder folder_;
  fixture::BuiltArchive built_;
  test_support::Scanned scanned_;
};

TEST_F(ImportOfManyRows, EveryRowTakesItsOwnFile) {
  // Untouched PNG files, decoded on every thread, come back byte for byte.
  ASSERT_FALSE(Export(ImageFormat::kPng).failed());
  RecordingMessages pngMessages;
  ASSERT_FALSE(ImportAll(pngMessages, ImageFormat::kPng).failed()) << pngMessages.informed.back();
  EXPECT_EQ(ReadFile("CH.PAC"), built_.bytes);

  // Every exported BMP given a pixel byte of its own, taken byte for byte.
  ASSERT_FALSE(Export(ImageFormat::kBmp).failed());
  ByteArray expected = built_.bytes;
  for (int number = 1; number <= kRows; ++number) {
    const TextureRow& row = RowAt(number);
    ByteArray bmp = ReadFile(BmpOf(number));
    const std::size_t pixelsAt = 54 + 4 * static_cast<std::size_t>(row.colors);
    bmp[pixelsAt] = static_cast<std::uint8_t>(0xFF - number);
    WriteFile(BmpOf(number), bmp);
    const auto offset = static_cast<std::size_t>(row.offset);
    const auto filesize = static_cast<std::size_t>(row.filesize);
    const auto colors = static_cast<std::size_t>(row.colors);
    expected[offset + 64] = static_cast<std::uint8_t>(0xFF - number);
    for (std::size_t e = 0; e < colors; ++e) expected[offset + filesize - 4 * colors + 4 * e + 3] = 128;
  }
  RecordingMessages messages;
  ASSERT_FALSE(ImportAll(messages).failed()) << messages.informed.back();
  EXPECT_TRUE(messages.informed.back().starts_with("Files Imported Successfully!\n120 rows written into CH.PAC"))
      << messages.informed.back();
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
}

TEST_F(ImportOfManyRows, ScatteredBadFilesAreAllNamedInListOrderAndNothingIsWritten) {
  ASSERT_FALSE(Export(ImageFormat::kBmp).failed());
  std::filesystem::remove(BmpOf(7));
  ByteArray longer = ReadFile(BmpOf(61));
  longer.push_back(0);
  WriteFile(BmpOf(61), longer);
  ByteArray notBmp = ReadFile(BmpOf(118));
  notBmp[0] = 'X';
  WriteFile(BmpOf(118), notBmp);
  RecordingMessages messages;
  const Outcome outcome = ImportAll(messages);
  ASSERT_TRUE(outcome.failed());
  std::size_t previous = 0;
  for (const int number : {7, 61, 118}) {
    const std::size_t at = outcome.message.find(BmpOf(number));
    ASSERT_NE(at, std::string::npos) << BmpOf(number) << " unnamed in: " << outcome.message;
    EXPECT_GT(at, previous) << outcome.message;
    previous = at;
  }
  EXPECT_EQ(std::count(outcome.message.begin(), outcome.message.end(), '\n'), 4) << outcome.message;
  EXPECT_TRUE(outcome.message.ends_with("\nNothing was written into CH.PAC.")) << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), built_.bytes);
  EXPECT_FALSE(test_support::Exists("CH.PAC.undo"));
}

}  // namespace
}  // namespace pluckor
