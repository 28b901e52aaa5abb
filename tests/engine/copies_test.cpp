#include <gtest/gtest.h>

#include <vector>

#include "commands/export_command.h"
#include "commands/import_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/copies_archives.h"
#include "texture/record_copies.h"

namespace pluckor {
namespace {

using fixture::Layout;
using test_support::RecordingMessages;
using test_support::Row;
using test_support::ScratchFolder;

std::vector<std::vector<ArchiveRow>> Groups(std::vector<std::vector<int>> numbers, int archive = 0) {
  std::vector<std::vector<ArchiveRow>> groups;
  for (const std::vector<int>& group : numbers) {
    groups.emplace_back();
    for (const int number : group) groups.back().push_back({archive, number});
  }
  return groups;
}

// Rows that only look alike, or point where no texture can be, are nobody's
// copies; rows that point at one record are.
TEST(Copies, OnlyRecordsOfTheSameShapeAndBytesAreCopies) {
  ScratchFolder folder;
  const fixture::BuiltArchive built = fixture::Build(fixture::CopiesFixture(Layout::kCh));
  test_support::Scanned scanned = test_support::WriteAndScan(built, Layout::kCh);
  ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
  EXPECT_EQ(FindCopies({{&scanned.list, &scanned.archive}}), Groups({{1, 4}}));

  // The face's record listed again, past the end, and with no byte past its
  // header; a list row of the face with another Width.
  const std::int64_t face = scanned.list.Row(1).offset;
  const std::int64_t size = scanned.archive.size();
  for (const TextureRow& row : {Row("again", 1344, face, 16, 16, 312, 256), Row("outside", 1344, size - 1000, 16, 16, 312, 256),
                                Row("header", 64, face, 16, 16, 312, 256), Row("header2", 64, face, 16, 16, 312, 256),
                                Row("other", 1344, face, 32, 8, 312, 256)}) {
    scanned.list.Append(row);
  }
  EXPECT_EQ(FindCopies({{&scanned.list, &scanned.archive}}), Groups({{1, 4, 8}}));
}

TEST(Copies, AreFoundAcrossArchivesInListOrder) {
  ScratchFolder folder;
  test_support::Scanned ch = test_support::WriteAndScan(fixture::Build(fixture::CopiesFixture(Layout::kCh)), Layout::kCh);
  test_support::Scanned ch2 =
      test_support::WriteAndScan(fixture::Build(fixture::CopiesFixture(Layout::kCh2)), Layout::kCh2);
  // The second archive first: its rows lead.
  EXPECT_EQ(FindCopies({{&ch2.list, &ch2.archive}, {&ch.list, &ch.archive}}),
            (std::vector<std::vector<ArchiveRow>>{{{0, 1}, {1, 5}}, {{0, 2}, {1, 1}, {1, 4}}, {{0, 3}, {1, 2}}}));
}

// Two selected rows that are copies could each be meant, so Every Copy
// refuses them and writes nothing; one of them alone goes into both.
TEST(Copies, EveryCopyRefusesTwoSelectedCopiesOfOneTexture) {
  ScratchFolder folder;
  const fixture::BuiltArchive built = fixture::Build(fixture::CopiesFixture(Layout::kCh));
  test_support::Scanned scanned = test_support::WriteAndScan(built, Layout::kCh);
  RecordingMessages messages;
  ASSERT_FALSE(ExportAll(scanned.list, scanned.archive, messages).failed());
  Outcome outcome = ImportSelected(scanned.list, {1, 4}, scanned.archive, messages, ImageFormat::kBmp, {}, nullptr,
                                   WriteBack::kEveryCopy);
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(outcome.message.find("rows 0_face and 9_face hold copies of one texture: to write every copy, select "
                                 "only one of them"),
            std::string::npos)
      << outcome.message;
  EXPECT_EQ(test_support::ReadFile(fixture::ArchiveName(Layout::kCh)), built.bytes);

  // Without Every Copy the two rows are two imports, as ever.
  outcome = ImportSelected(scanned.list, {1, 4}, scanned.archive, messages);
  EXPECT_FALSE(outcome.failed()) << outcome.message;
}

}  // namespace
}  // namespace pluckor
