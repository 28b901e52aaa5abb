/*
 * Exports texture rows to BMP and PNG files and checks the bytes, the set of files in the folder
 * and the messages to the user. A test usually makes a ScratchFolder, has ScanTextures write and
 * scan an archive of made-up textures there, then runs ExportSelected or ExportAll with a
 * RecordingMessages that keeps what was asked and told. The folder has to come first, because the
 * archive and the exported files go by relative names. Tests that export over existing files
 * compare bytes or inodes to tell a file left alone from one replaced. The failed-write test
 * shares a global counter and a write hook, which it sets up and takes off itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "archive/atomic_write_seam.h"
#include "archive/byte_array.h"
#include "archive/file_access.h"
#include "archive/system_calls.h"
#include "commands/command_rows.h"
#include "commands/export_command.h"
#include "texture/bmp_header.h"
#include "texture/png_codec.h"
#include "texture/png_export.h"
#include "texture/texture_record.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using fixture::Layout;
using fixture::Pattern;
using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::Shown;

// Reads four bytes, lowest first, as BMP header fields are stored. Nothing checks the range, so
// the caller makes sure that at + 4 does not pass the end.
std::uint32_t U32At(const ByteArray& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(GetLE(&bytes[at], 4));
}

// The second line of the export's closing message.
std::string FilesWritten(int count) {
  // The folder is read at the time of the call, so this has to run while the scratch folder is
  // still the working folder. A count of 1 gives "1 file", while 0 and 2 give "files".
  return std::to_string(count) + (count == 1 ? " file" : " files") + " written into " +
         std::filesystem::current_path().string();
}

// A texture whose first palette entry is 0x10, 0x20, 0x30, 0x40.
fixture::TextureSpec Marked(Pattern pattern, std::string name, int width, int length, int colors) {
  // The four values differ from one another, so an export that mixes up the colour channels cannot
  // pass unseen. The other palette entries stay as the pattern made them.
  fixture::TextureSpec texture = fixture::Picture(pattern, std::move(name), width, length, colors);
  std::copy_n(ByteArray{0x10, 0x20, 0x30, 0x40}.begin(), 4, texture.palette.begin());
  return texture;
}

// Scans an archive of `textures` (all in CH2.PAC section 3) in the scratch folder.
test_support::Scanned ScanTextures(const std::vector<fixture::TextureSpec>& textures) {
  // With a single section, row n of the list is textures[n - 1] and its text is "3_" and the
  // texture's name, which the tests rely on for row numbers and file names.
  return test_support::WriteAndScan(fixture::Build(test_support::OneSection(Layout::kCh2, 3, textures)),
                                    Layout::kCh2);
}

// One texture with the record size and pixel offset expected for it. The record is 64 bytes, the
// pixels and the palette at 4 bytes a colour: 16 x 16 in 256 colours gives 64 + 256 + 1024 = 1344,
// and in 16 colours, two pixels to a byte, 64 + 128 + 64 = 256. The pixels of the BMP file begin
// after 54 header bytes and the palette, at 54 + 1024 = 1078 or 54 + 64 = 118.
struct LayoutCase {
  fixture::TextureSpec texture;
  std::uint32_t filesize;
  std::uint32_t pixelOffset;
};

TEST(Export, WritesTheHeaderPaletteAndPixelsOfEachRow) {
  const LayoutCase cases[] = {
      {Marked(Pattern::kGradient, "wide", 16, 16, 256), 64 + 256 + 1024, 1078},
      {Marked(Pattern::kChecker, "small", 16, 16, 16), 256, 118},
      {Marked(Pattern::kRings, "tall", 8, 24, 256), 64 + 192 + 1024, 1078},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.texture.name);
    // A new folder for each case keeps the files of one texture out of the next one's export.
    ScratchFolder folder;
    test_support::Scanned scanned = ScanTextures({c.texture});
    ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
    RecordingMessages messages;
    ASSERT_FALSE(Shown(messages, ExportSelected(scanned.list, {1}, scanned.archive, messages)).failed());
    EXPECT_EQ(messages.informed, std::vector<std::string>{"Textures extracted!\n" + FilesWritten(1)});

    const ByteArray bmp = ReadFile("3_" + c.texture.name + ".bmp");
    // The 64 bytes that lead the record give way to a 54-byte BMP header while palette and pixels
    // keep their sizes, so the file is 10 bytes shorter than the record: 1344 becomes 1334. ASSERT
    // is needed here, since the lines below index into the file.
    ASSERT_EQ(bmp.size(), c.filesize - 10);
    EXPECT_EQ(U32At(bmp, 2), c.filesize - 10);
    EXPECT_EQ(U32At(bmp, 10), c.pixelOffset);
    EXPECT_EQ(U32At(bmp, 18), c.texture.width);
    EXPECT_EQ(U32At(bmp, 22), c.texture.length);
    // Everything else of the 54 bytes comes from the template.
    ByteArray header(bmp.begin(), bmp.begin() + 54);
    const ByteArray builtIn = BuiltInHeaderTemplate(static_cast<std::int32_t>(c.texture.palette.size() / 4));
    // Overwrites the four fields checked above (file size, pixel offset, width and height) with
    // the template's own values, so that the comparison covers just the bytes that the export must
    // not touch.
    for (const std::size_t field : {2, 10, 18, 22}) std::copy_n(builtIn.begin() + field, 4, header.begin() + field);
    EXPECT_EQ(header, builtIn);
    EXPECT_EQ(ByteArray(bmp.begin() + 54, bmp.begin() + 58), (ByteArray{0x30, 0x20, 0x10, 0x40}));
    // The archive holds red, green, blue, alpha and the BMP file blue, green, red, alpha, so bytes
    // 0 and 2 of every entry change places and the alpha is carried over as it is.
    for (std::size_t e = 0; e < c.texture.palette.size(); e += 4) {
      const auto* rgba = &c.texture.palette[e];
      ASSERT_EQ(ByteArray(bmp.begin() + 54 + e, bmp.begin() + 58 + e), (ByteArray{rgba[2], rgba[1], rgba[0], rgba[3]}))
          << "palette entry " << e / 4;
    }
    // The pixels are expected exactly as the record holds them, with no change of row order and no
    // padding.
    EXPECT_EQ(ByteArray(bmp.begin() + c.pixelOffset, bmp.end()), c.texture.pixels);
  }
}

TEST(Export, SelectedRowsOnlyAndOlderFilesReplaced) {
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures(
      {fixture::Picture(Pattern::kChecker, "one", 8, 8, 16), fixture::Picture(Pattern::kRings, "two", 8, 8, 256)});
  RecordingMessages messages;
  // An empty selection is no failure: the user is told to select rows, and the folder keeps
  // nothing but the archive.
  ASSERT_FALSE(Shown(messages, ExportSelected(scanned.list, {}, scanned.archive, messages)).failed());
  EXPECT_EQ(messages.informed, std::vector<std::string>{"Textures extracted!\n0 textures: select rows first"});
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"CH2.PAC"});

  // The older file is longer than the new one, 5000 bytes against 64 + 64 + 1024 - 10 = 1142, so
  // an export that wrote over its start and left the tail would show in the size.
  test_support::WriteFile("3_two.bmp", ByteArray(5000, 0xEE));
  ASSERT_FALSE(Shown(messages, ExportSelected(scanned.list, {2}, scanned.archive, messages)).failed());
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"3_two.bmp", "CH2.PAC"}));
  EXPECT_EQ(ReadFile("3_two.bmp").size(), 64 + 64 + 1024 - 10u);
}

// A std::string and not a literal, so that a search through begin() and end() leaves out the
// terminating zero.
const std::string kIdat = "IDAT";

// PNG stores its chunk lengths highest byte first, the other way round from the BMP fields that
// U32At reads.
std::uint32_t GetBE32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Exporting PNG files over existing ones decodes each file instead of
// encoding the record again: a file that shows the record is left as it is,
// whatever its bytes; any other is written anew as the export writes it.
TEST(Export, PngFilesThatShowTheRecordAreLeftAndOthersWrittenAnew) {
  fixture::TextureSpec many = Marked(Pattern::kRings, "many", 8, 8, 256);
  many.palette[7] = 0xC0;  // an alpha that tRNS cannot tell back, so the private chunk is written
  const fixture::TextureSpec few = Marked(Pattern::kChecker, "few", 8, 8, 16);
  using Change = std::function<ByteArray(const ByteArray& exported, DecodedPicture& picture, int depth)>;
  // Encodes a changed picture as a valid PNG file, so that a case differs from the export only in
  // what it changed. A picture without archive alpha passes an empty array.
  const auto encoded = [](const DecodedPicture& picture, int depth) {
    return EncodeIndexedPng({picture.width, picture.height, depth, picture.indices, picture.palette,
                             picture.archiveAlpha.value_or(ByteArray{})});
  };
  // A change gets the exported bytes, their decoded picture, which it may alter, and the bit
  // depth, and returns the file to put in place. `kept` tells whether the next export must leave
  // that file or write its own again.
  struct Case {
    std::string what;
    Change change;
    bool kept;
  };
  const Case cases[] = {
      {"bytes after its end", [](const ByteArray& exported, DecodedPicture&, int) {
         ByteArray file = exported;
         file.insert(file.end(), {1, 2, 3});
         return file;
       }, true},
      {"8 bits, or no end chunk", [&](const ByteArray& exported, DecodedPicture& picture, int depth) {
         // 256 colours take no other depth; nothing after the image data is read.
         if (depth == 8) return ByteArray(exported.begin(), exported.end() - 12);
         // The 16-colour picture is saved with a whole byte for each index instead of half a byte:
         // other bytes, but the same pixels and colours, so the file stays.
         return encoded(picture, 8);
       }, true},
      {"one pixel", [&](const ByteArray&, DecodedPicture& picture, int depth) {
         // Flipping the lowest bit keeps the index within the palette (6 becomes 7, 15 becomes
         // 14), so the file is still valid and differs only in what it shows.
         picture.indices[5] ^= 1;
         return encoded(picture, depth);
       }, false},
      {"one colour", [&](const ByteArray&, DecodedPicture& picture, int depth) {
         picture.palette[1].green ^= 1;
         return encoded(picture, depth);
       }, false},
      {"one alpha", [&](const ByteArray&, DecodedPicture& picture, int depth) {
         picture.palette[0].alpha ^= 1;
         return encoded(picture, depth);
       }, false},
      {"the private chunk", [&](const ByteArray&, DecodedPicture& picture, int depth) {
         // Turns the chunk's presence round: a picture that has archive alpha loses it, and one
         // without gets a byte for each palette entry. Either way the visible picture is the same,
         // yet the file no longer matches the record.
         if (picture.archiveAlpha) {
           picture.archiveAlpha.reset();
         } else {
           picture.archiveAlpha = ByteArray(picture.palette.size(), 0x80);
         }
         return encoded(picture, depth);
       }, false},
      {"a broken checksum", [](const ByteArray& exported, DecodedPicture&, int) {
         // The pixels are right, but the image data's CRC is not.
         ByteArray file = exported;
         const auto idat = std::search(file.begin(), file.end(), kIdat.begin(), kIdat.end());
         // `idat` points at the chunk's type, with the length in the four bytes before it and the
         // CRC after the data. A type at byte 100 with a length of 50 puts the CRC at 100 + 4 + 50
         // = 154.
         const std::size_t crc = static_cast<std::size_t>(idat - file.begin()) + 4 + GetBE32(&*(idat - 4));
         file[crc] ^= 0x01;
         return file;
       }, false},
      {"a cut file", [](const ByteArray& exported, DecodedPicture&, int) {
         return ByteArray(exported.begin(), exported.begin() + static_cast<std::ptrdiff_t>(exported.size() / 2));
       }, false},
  };
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures({many, few});
  ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
  RecordingMessages messages;
  ASSERT_FALSE(
      ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng).failed());
  // The names stand in the order of the scanned textures, each with the bit depth its colour count
  // gives. The loops below use one index for this table and for `exported`.
  const std::pair<std::string, int> files[] = {{"3_many.png", 8}, {"3_few.png", 4}};
  std::vector<ByteArray> exported;
  for (const auto& [name, depth] : files) exported.push_back(ReadFile(name));
  for (const Case& c : cases) {
    std::vector<ByteArray> placed;
    for (std::size_t k = 0; k < exported.size(); ++k) {
      // Decoded anew from the untouched export for every case, because a change alters the picture
      // in place and must not carry over into the next case.
      DecodedPicture picture = ReadPng(exported[k], 8, 8);
      placed.push_back(c.change(exported[k], picture, files[k].second));
      test_support::WriteFile(files[k].first, placed.back());
    }
    ASSERT_FALSE(
        ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng).failed());
    for (std::size_t k = 0; k < exported.size(); ++k) {
      SCOPED_TRACE(c.what + " of " + files[k].first);
      // Makes sure that the case really changed the file; otherwise a kept file and a rewritten
      // one would hold the same bytes and the next check would prove nothing.
      EXPECT_NE(placed[k], exported[k]);
      EXPECT_EQ(ReadFile(files[k].first), c.kept ? placed[k] : exported[k]);
    }
  }
}

// A 16-colour row of odd width holds the last pixel in the high nibble of a
// byte whose low nibble shows nothing, or lacks that byte when the record's
// rows are a byte shorter (the column shows index 0). The PNG file of such
// a row is what packing its picture gives, and a second export compares it
// with the record without counting the nibble that shows nothing.
TEST(Export, PngFilesOfOddWidthsShowTheirPicturesAndStayWhenExportedAgain) {
  // Replaces the pattern's pixels with three rows of exactly `rowBytes` bytes, whatever the width
  // would call for. The bytes run 0x5B, 0x80, 0xA5, 0xCA and so on, so in the first row of "seven"
  // the last byte 0xCA shows its pixel as 0xC, and the 0xA is the nibble that must not count.
  const auto texture = [](std::string name, int width, int colors, std::size_t rowBytes) {
    fixture::TextureSpec picture = fixture::Picture(Pattern::kChecker, std::move(name), width, 3, colors);
    picture.pixels.resize(rowBytes * 3);
    for (std::size_t k = 0; k < picture.pixels.size(); ++k) picture.pixels[k] = static_cast<std::uint8_t>(0x5B + 37 * k);
    return picture;
  };
  const std::vector<fixture::TextureSpec> textures = {
      texture("seven", 7, 16, 4),  // rows of 4 bytes: the last low nibble shows nothing
      texture("five", 5, 16, 2),   // rows of 2 bytes: the fifth column is missing
      texture("six", 6, 16, 3), texture("odd", 5, 256, 5)};
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures(textures);
  ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
  RecordingMessages messages;
  // An ASSERT in a lambda leaves only the lambda, so after a failed export the test records the
  // failure and goes on to its next checks.
  const auto exportPng = [&] {
    ASSERT_FALSE(
        ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages, ImageFormat::kPng).failed());
  };
  exportPng();
  for (int number = 1; number <= scanned.list.RowCount(); ++number) {
    const TextureRow& row = scanned.list.Row(number);
    SCOPED_TRACE(row.text);
    const std::string name = row.text + ".png";
    const DecodedPicture picture =
        ExportedPngPicture(TextureRecord::ReadFromCheckedArchive(scanned.archive, row));
    const int depth = row.colors == 16 ? 4 : 8;
    const ByteArray exported = ReadFile(name);
    EXPECT_EQ(exported, EncodeIndexedPng({picture.width, picture.height, depth, picture.indices, picture.palette,
                                          picture.archiveAlpha.value_or(ByteArray{})}));
    // Index 4 is the fifth column of the first row, for which the record's two bytes, holding four
    // pixels, have no data.
    if (row.text == "3_five") {
      EXPECT_EQ(picture.indices[4], 0);
    }

    // A rewritten file would hold the same bytes, so the contents cannot show whether the export
    // wrote it again; the inode can.
    const std::uint64_t before = file_access::IdentityOf(name).inode;
    exportPng();
    EXPECT_EQ(file_access::IdentityOf(name).inode, before) << "written again";

    // The last column counts.
    DecodedPicture changed = picture;
    // Alters the last column of the first row, such as index 6 for "seven". For "five" this turns
    // the made-up 0 into 1, which must still be seen as another picture though the record has no
    // byte there.
    changed.indices[static_cast<std::size_t>(picture.width) - 1] ^= 1;
    test_support::WriteFile(name, EncodeIndexedPng({changed.width, changed.height, depth, changed.indices,
                                                    changed.palette, changed.archiveAlpha.value_or(ByteArray{})}));
    exportPng();
    EXPECT_EQ(ReadFile(name), exported);
  }
}

// A BMP file already there is compared with the record piece by piece:
// one that holds the export's bytes is left as it is, any other replaced.
TEST(Export, BmpFilesThatHoldTheExportAreLeftAndOthersWrittenAnew) {
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures(
      {Marked(Pattern::kChecker, "few", 8, 8, 16), Marked(Pattern::kRings, "many", 8, 8, 256)});
  ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
  RecordingMessages messages;
  const auto exportBmp = [&] {
    ASSERT_FALSE(ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages).failed());
  };
  exportBmp();
  struct Case {
    const char* what;
    std::function<void(ByteArray&)> change;
  };
  // Only the first case leaves the bytes as they were. Swapping bytes 54 and 56 exchanges blue and
  // red of the first palette entry, which Marked makes 0x30 and 0x10; with equal values the swap
  // would change nothing. The last two cases catch a comparison that stops at the shorter length.
  const Case cases[] = {
      {"nothing", [](ByteArray&) {}},
      {"a header byte", [](ByteArray& file) { file[6] ^= 1; }},
      {"its width", [](ByteArray& file) { file[18] ^= 1; }},
      {"a palette byte", [](ByteArray& file) { file[54 + 5] ^= 1; }},
      {"a palette entry's order", [](ByteArray& file) { std::swap(file[54], file[56]); }},
      {"the last pixel byte", [](ByteArray& file) { file.back() ^= 1; }},
      {"a byte more", [](ByteArray& file) { file.push_back(0); }},
      {"a byte less", [](ByteArray& file) { file.pop_back(); }},
  };
  for (const std::string name : {"3_few.bmp", "3_many.bmp"}) {
    const ByteArray exported = ReadFile(name);
    for (const Case& c : cases) {
      SCOPED_TRACE(name + ", " + c.what);
      ByteArray placed = exported;
      c.change(placed);
      test_support::WriteFile(name, placed);
      // Taken after the changed file is in place, so that only what the export does can alter it.
      const std::uint64_t before = file_access::IdentityOf(name).inode;
      exportBmp();
      EXPECT_EQ(ReadFile(name), exported);
      // Checks both directions: an equal file keeps its inode, and a different one has to be
      // replaced by a new file, not patched where it stands.
      EXPECT_EQ(file_access::IdentityOf(name).inode == before, placed == exported);
    }
  }
}

TEST(Export, AllAsksFirstAndWritesEveryRow) {
  ScratchFolder folder;
  const test_support::Scanned scanned = ScanTextures(
      {fixture::Picture(Pattern::kChecker, "one", 8, 8, 16), fixture::Picture(Pattern::kRings, "two", 8, 8, 256)});
  RecordingMessages cancel;
  cancel.answer = false;
  // A refused question ends the command as cancelled before anything is written, and no closing
  // message follows.
  EXPECT_EQ(Shown(cancel, ExportAll(scanned.list, scanned.archive, cancel)).kind, Outcome::Kind::kCancelled);
  EXPECT_EQ(cancel.asked, std::vector<std::string>{"Are you sure you want to Export All?"});
  EXPECT_TRUE(cancel.informed.empty());
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"CH2.PAC"});

  RecordingMessages ok;
  ASSERT_FALSE(Shown(ok, ExportAll(scanned.list, scanned.archive, ok)).failed());
  EXPECT_EQ(ok.informed, std::vector<std::string>{"All files extracted!\n" + FilesWritten(2)});
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"3_one.bmp", "3_two.bmp", "CH2.PAC"}));
}

// Rows enough to keep every export worker busy for a while: both colour
// counts in CH2.PAC section 3, "3_tex0" to "3_tex79".
constexpr int kManyRows = 80;

test_support::Scanned ScanMany() {
  std::vector<fixture::TextureSpec> textures;
  for (int k = 0; k < kManyRows; ++k) {
    // Even numbers get 256 colours and odd ones 16, so records of 64 + 4096 + 1024 = 5184 bytes
    // take turns with records of 64 + 2048 + 64 = 2176.
    textures.push_back(fixture::Picture(Pattern::kRings, "tex" + std::to_string(k), 64, 64, k % 2 ? 16 : 256));
  }
  return ScanTextures(textures);
}

// Stops a command at its first chance.
class StoppingMessages : public RecordingMessages {
 public:
  // Returning false is the request to stop, whatever counts are passed in.
  bool Progress(int, int) override { return false; }
};

TEST(Export, StoppingBetweenRowsKeepsTheFilesWrittenAndSaysSo) {
  ScratchFolder folder;
  const test_support::Scanned scanned = ScanMany();
  StoppingMessages messages;
  EXPECT_EQ(Shown(messages, ExportAll(scanned.list, scanned.archive, messages)).kind, Outcome::Kind::kCancelled);
  // The rows under way when the stop came are finished; no other is begun,
  // and every file there is whole.
  std::vector<std::string> written = folder.Files();
  std::erase(written, "CH2.PAC");
  EXPECT_LT(written.size(), static_cast<std::size_t>(kManyRows));
  // The count comes from the folder, because how many rows were under way at the stop depends on
  // timing. The message has to agree with what is really there.
  EXPECT_EQ(messages.informed, std::vector<std::string>{"Export stopped: " + FilesWritten(static_cast<int>(written.size())) + "."});
  for (int number = 1; number <= scanned.list.RowCount(); ++number) {
    const std::string name = scanned.list.Row(number).text + ".bmp";
    if (std::find(written.begin(), written.end(), name) == written.end()) continue;
    EXPECT_EQ(static_cast<std::int64_t>(ReadFile(name).size()), scanned.list.Row(number).filesize - 10) << name;
  }
}

// The check for an empty list comes before the question of Export All, and an empty list counts as
// no failure in either command.
TEST(Export, EmptyListSaysSoAndAsksNothing) {
  ScratchFolder folder;
  const PlainTextureList empty;
  const ArchiveBytes archive;
  RecordingMessages messages;
  EXPECT_FALSE(Shown(messages, ExportSelected(empty, {}, archive, messages)).failed());
  EXPECT_FALSE(Shown(messages, ExportAll(empty, archive, messages)).failed());
  EXPECT_EQ(messages.informed, (std::vector<std::string>{"List Empty!", "List Empty!"}));
  EXPECT_TRUE(messages.asked.empty());
}

TEST(Export, RowsOfOtherColourCountsAreSkippedAndCounted) {
  ScratchFolder folder;
  fixture::TextureSpec eight = fixture::Picture(Pattern::kChecker, "eight", 8, 8, 16);
  // Leaves 8 palette entries of 4 bytes. The scan still lists such a texture; it is the export
  // that passes over it, without failing the other rows.
  eight.palette.resize(8 * 4);
  test_support::Scanned scanned = ScanTextures({eight, fixture::Picture(Pattern::kRings, "fine", 8, 8, 256)});
  RecordingMessages messages;
  ASSERT_FALSE(
      Shown(messages, ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages)).failed());
  ASSERT_EQ(messages.informed.size(), 1u);
  EXPECT_EQ(messages.informed[0], "Textures extracted!\n" + FilesWritten(1) +
                                      "\n1 row was skipped: only textures of 256 or 16 colours can be exported.");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"3_fine.bmp", "CH2.PAC"}));
}

TEST(Export, TemplateFilesInTheWorkingFolderAreUsed) {
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures(
      {fixture::Picture(Pattern::kRings, "deep", 8, 8, 256), fixture::Picture(Pattern::kChecker, "flat", 8, 8, 16)});
  // Six bytes longer than the 54 that a header takes. The pixel offset checked below is still 54 +
  // 1024 = 1078, so the surplus moves nothing.
  ByteArray custom(60);
  for (std::size_t i = 0; i < custom.size(); ++i) custom[i] = static_cast<std::uint8_t>(200 + i % 50);
  test_support::WriteFile("BMPHeader.dat", custom);  // 16 colours still take the built-in header
  RecordingMessages messages;
  ASSERT_FALSE(
      Shown(messages, ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages)).failed());

  const ByteArray deep = ReadFile("3_deep.bmp");
  for (std::size_t i = 0; i < 54; ++i) {
    // Passes over file size, pixel offset, width and height, which the export fills in for each
    // texture even when the template comes from a file.
    if ((i >= 2 && i < 6) || (i >= 10 && i < 14) || (i >= 18 && i < 26)) continue;
    EXPECT_EQ(deep[i], custom[i]) << "header byte " << i;
  }
  EXPECT_EQ(U32At(deep, 10), 1078u);
  const ByteArray flat = ReadFile("3_flat.bmp");
  // Had the 256-colour template been used here too, this byte would be 200 + 28 = 228.
  EXPECT_EQ(flat[28], 4) << "bits per pixel of the built-in 16-colour header";
}

TEST(Export, ShortTemplateFailsNamingItAndKeepsEarlierFiles) {
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures(
      {fixture::Picture(Pattern::kRings, "deep", 8, 8, 256), fixture::Picture(Pattern::kChecker, "flat", 8, 8, 16)});
  // One byte short of a header. Only the 16-colour row needs this template, so "deep" is exported
  // with the built-in header before "flat" fails.
  test_support::WriteFile("BMP16Header.dat", ByteArray(53, 1));
  RecordingMessages messages;
  const Outcome outcome =
      Shown(messages, ExportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages));
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(outcome.message.find("BMP16Header.dat"), std::string::npos) << outcome.message;
  EXPECT_TRUE(messages.informed.empty());
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"3_deep.bmp", "BMP16Header.dat", "CH2.PAC"}));
}

TEST(Export, BuiltInHeadersMatchTheShippedTemplates) {
  // The macro has to be a string literal, since it is joined to the path at compile time. A change
  // to a shipped template or to its built-in twin has to be made in both.
  EXPECT_EQ(ReadFile(PLUCKOR_SOURCE_DIR "/data/BMPHeader.dat"), BuiltInHeaderTemplate(256));
  EXPECT_EQ(ReadFile(PLUCKOR_SOURCE_DIR "/data/BMP16Header.dat"), BuiltInHeaderTemplate(16));
}

TEST(Export, SlashesInANameBecomeUnderscores) {
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures({fixture::Picture(Pattern::kChecker, "../a\\b/c", 8, 8, 16)});
  // The list keeps the name as the archive has it; only the file name is altered. Without that,
  // "3_../a" would be taken as a path through another folder.
  ASSERT_EQ(scanned.list.Row(1).text, "3_../a\\b/c");
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, ExportSelected(scanned.list, {1}, scanned.archive, messages)).failed());
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"3_.._a_b_c.bmp", "CH2.PAC"}));
}

// Writes of new files counted, the sixth failing as on a full disk.
std::atomic<int> newFileWrites{0};
constexpr int kFailingWrite = 6;

// Stands in for the system's write while workers call it at the same time. The atomic increment
// gives each call its own number, so exactly one of them fails, and the errno set here becomes the
// "No space left on device" of the message.
std::int64_t SixthWriteFails(FileHandle file, const void* data, std::size_t size, std::int64_t offset) {
  if (++newFileWrites == kFailingWrite) {
    errno = ENOSPC;
    return -1;
  }
  return System().WriteAt(file, data, size, offset);
}

TEST(Export, AFailedWriteStopsEveryWorkerAndLeavesNoPartialFile) {
  ScratchFolder folder;
  const test_support::Scanned scanned = ScanMany();
  // Set back after the archive is written and before the hook goes in, so that the count starts
  // with the first exported file, also when the test is repeated in one process.
  newFileWrites = 0;
  file_access::SetWriteBytesCall(&SixthWriteFails);
  RecordingMessages messages;
  const Outcome outcome = Shown(messages, ExportAll(scanned.list, scanned.archive, messages));
  // Taken off before the first ASSERT, which could otherwise leave the test with the hook still
  // failing or counting the writes of later tests.
  file_access::SetWriteBytesCall(nullptr);

  ASSERT_TRUE(outcome.failed());
  // The files written before are counted, and the failed one named.
  std::smatch said;
  const std::regex line("([0-9]+) of ([0-9]+) files written into (.*); (3_tex[0-9]+\\.bmp): cannot write: No space left "
                        "on device");
  ASSERT_TRUE(std::regex_match(outcome.message, said, line)) << outcome.message;
  // Each file takes one write, and every write but the sixth succeeds: after 9 calls, 8 files are
  // there.
  EXPECT_EQ(said[1], std::to_string(newFileWrites - 1));
  EXPECT_EQ(said[2], std::to_string(scanned.list.RowCount()));
  EXPECT_EQ(said[3], std::filesystem::current_path().string());
  // The rows under way finish, and hardly any other begins: at most a few
  // in the moment before the failed worker raises the stop.
  EXPECT_LT(newFileWrites, kFailingWrite + 20);
  std::vector<std::string> written = folder.Files();
  std::erase(written, "CH2.PAC");
  // Everything in the folder except the archive is counted, so a temporary file left by the failed
  // write would make the number too high.
  EXPECT_EQ(written.size(), static_cast<std::size_t>(newFileWrites - 1));
  const std::string failed = said[4];
  EXPECT_EQ(std::count(written.begin(), written.end(), failed), 0);
  for (int number = 1; number <= scanned.list.RowCount(); ++number) {
    const std::string name = scanned.list.Row(number).text + ".bmp";
    if (std::find(written.begin(), written.end(), name) == written.end()) continue;
    EXPECT_EQ(static_cast<std::int64_t>(ReadFile(name).size()), scanned.list.Row(number).filesize - 10) << name;
  }
}

TEST(Export, RemovesOnlyTheTemporaryFilesThatAnEarlierExportLeft) {
  ScratchFolder folder;
  test_support::Scanned scanned = ScanTextures(
      {fixture::Picture(Pattern::kChecker, "one", 8, 8, 16), fixture::Picture(Pattern::kRings, "two", 8, 8, 256)});
  const std::vector<std::string> leftovers = {"3_one.bmp.tmp-a8ZQ0x", "3_two.bmp.tmp-000000"};
  const std::vector<std::string> others = {
      "3_one.bmp.tmp-a8ZQ0",     // five letters
      "3_one.bmp.tmp-a8ZQ0xy",   // seven
      "3_one.bmp.tmp-a8Z_0x",    // not a letter or digit
      "3_one.png.tmp-a8ZQ0x",    // another format's file
      "3_three.bmp.tmp-a8ZQ0x",  // no row's file
      "notes.txt.tmp-a8ZQ0x",
  };
  for (const std::string& name : leftovers) test_support::WriteFile(name, ByteArray(10, 1));
  for (const std::string& name : others) test_support::WriteFile(name, ByteArray(10, 2));
  // A link is not what WriteNew leaves, where the system lets a test make one.
  std::error_code noLinks;
  // The error code keeps a system that refuses links from throwing; the link is then left out of
  // the expected files below.
  std::filesystem::create_symlink("CH2.PAC", "3_two.bmp.tmp-ABCdef", noLinks);

  RecordingMessages messages;
  // Only row 1 is exported, yet the leftover of "3_two.bmp" goes too: the names are matched
  // against all rows of the list, not just the selected ones.
  ASSERT_FALSE(Shown(messages, ExportSelected(scanned.list, {1}, scanned.archive, messages)).failed());
  EXPECT_EQ(messages.informed,
            std::vector<std::string>{"Textures extracted!\n" + FilesWritten(1) +
                                     "\nRemoved 2 temporary files that an earlier export left unfinished."});
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {"3_one.bmp", "CH2.PAC"});
  if (!noLinks) expected.push_back("3_two.bmp.tmp-ABCdef");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.Files(), expected);
}

// Rows that do not describe a record inside the scanned archive.
TEST(Export, RowsOutsideTheArchiveFailWithoutWriting) {
  ScratchFolder folder;
  const test_support::Scanned scanned = ScanTextures({fixture::Picture(Pattern::kChecker, "real", 8, 8, 16)});
  const std::int64_t size = scanned.archive.size();
  // Each row is paired with the start of the message it must cause, which names the archive and
  // the row's offset. The first begins 100 bytes before the end but claims 200, and the last
  // begins before the archive does.
  const std::pair<TextureRow, std::string> cases[] = {
      {test_support::Row("past", 200, size - 100, 8, 8, 88, 16), "CH2.PAC: at byte " + std::to_string(size - 100)},
      {test_support::Row("small", 100, 0, 8, 8, 88, 16), "CH2.PAC: at byte 0"},  // no room for 64 + 4 x 16 bytes
      {test_support::Row("negative", 200, -50, 8, 8, 88, 16), "CH2.PAC: at byte -50"},
  };
  for (const auto& [row, message] : cases) {
    SCOPED_TRACE(row.text);
    PlainTextureList list;
    list.Append(row);
    RecordingMessages messages;
    const Outcome outcome = Shown(messages, ExportSelected(list, {1}, scanned.archive, messages));
    EXPECT_TRUE(outcome.failed());
    EXPECT_NE(outcome.message.find(message), std::string::npos) << outcome.message;
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"CH2.PAC"});
  }
}

}  // namespace
}  // namespace pluckor
