// Edit in Editor opens a file already in the folder only when it shows its
// row as the archive holds it, or when this front end wrote it for that
// archive: a file of the same name left for another archive stays shut.

#include "commands/edit_command.h"

#include <gtest/gtest.h>

#include <optional>

#include "commands/export_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/canned_archives.h"
#include "texture/png_codec.h"

namespace pluckor {
namespace {

using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::WriteFile;

TEST(EditFiles, AnExistingFileIsOpenedOnlyWhenItIsThisArchivesRows) {
  test_support::ScratchFolder folder;
  test_support::Scanned scanned = test_support::WriteAndScan(
      fixture::Build(fixture::SmallFixture(fixture::Layout::kCh)), fixture::Layout::kCh);
  const TextureRow& row = scanned.list.Row(1);
  ASSERT_EQ(row.colors, 256);
  const std::string png = row.text + ".png";
  RecordingMessages messages;
  ASSERT_FALSE(ExportSelected(scanned.list, {1}, scanned.archive, messages, ImageFormat::kPng).failed());
  const ByteArray exported = ReadFile(png);
  const DecodedPicture picture = ReadPng(exported, row.width, row.height);
  ASSERT_TRUE(picture.archiveAlpha.has_value());
  // An editor's save of the same picture, which drops the private chunk.
  const ByteArray resaved = EncodeIndexedPng({row.width, row.height, 8, picture.indices, picture.palette, {}});
  ByteArray otherIndices = picture.indices;
  otherIndices[0] ^= 1;
  const ByteArray otherPicture = EncodeIndexedPng({row.width, row.height, 8, otherIndices, picture.palette, {}});

  const struct {
    const char* what;
    std::optional<ByteArray> file;
    const char* writtenFor;  // the archive the front end wrote the file for
    bool opened;
  } cases[] = {
      {"missing", std::nullopt, nullptr, true},
      {"the export", exported, nullptr, true},
      {"the same picture saved again", resaved, nullptr, true},
      {"another picture", otherPicture, nullptr, false},
      {"another picture written here for this archive", otherPicture, "CH.PAC", true},
      {"another picture written here for another archive", otherPicture, "game B/CH.PAC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(png);
    if (c.file) WriteFile(png, *c.file);
    FilesWritten written;
    if (c.writtenFor) written.Add(c.writtenFor, scanned.list, {1}, ImageFormat::kPng, {});
    const EditFiles edit = PrepareEditFiles(scanned.list, {1, 2}, scanned.archive, messages, ImageFormat::kPng, {},
                                            written);
    ASSERT_FALSE(edit.outcome.failed()) << edit.outcome.message;
    EXPECT_EQ(edit.rows, c.opened ? std::vector<int>({1, 2}) : std::vector<int>({2}));
    EXPECT_EQ(edit.strangers, c.opened ? std::vector<std::string>() : std::vector<std::string>({png}));
    EXPECT_EQ(ReadFile(png), c.file ? *c.file : exported);
    std::filesystem::remove(scanned.list.Row(2).text + ".png");
  }
}

}  // namespace
}  // namespace pluckor
