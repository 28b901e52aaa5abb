// Get Textures: the list it fills, the count and the messages.

#include <gmock/gmock.h>

#include <QLabel>
#include <QSignalSpy>
#include <filesystem>
#include <functional>

#include "archive/scan.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::HasSubstr;

struct ScanCase {
  const char* label;
  const char* typedName;
  // Writes the files of the case and returns the rows that the scan lists.
  std::function<std::vector<TextureRow>()> writeFiles;
  // Part of the failure shown in place of "Done!", or null when the scan
  // succeeds.
  const char* failure;
};

void PrintTo(const ScanCase& test, std::ostream* out) { *out << test.label; }

class ScanTest : public WindowTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, ReplacesTheRowsCountsThemAndHidesTheCountUntilDoneIsClosed) {
  const ScanCase& scan = GetParam();
  // Every case starts from a list of another archive, which it must replace.
  WriteCh2Archive();
  GetTextures("CH2.PAC");
  ASSERT_EQ(List()->model()->rowCount(), 1);
  messages_.texts.clear();

  const std::vector<TextureRow> expected = scan.writeFiles();
  std::vector<bool> countHiddenWhileOpen;
  messages_.whileOpen = [&](const std::string&) { countHiddenWhileOpen.push_back(Count()->isHidden()); };
  QSignalSpy resets(List()->model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(List()->model(), &QAbstractItemModel::rowsInserted);

  GetTextures(scan.typedName);

  EXPECT_EQ(ListedRows(), expected);
  // The whole list arrives in one batch, however many rows it has.
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 0);
  if (scan.failure) {
    EXPECT_THAT(messages_.texts, ElementsAre(HasSubstr(scan.failure)));
  } else {
    EXPECT_THAT(messages_.texts, ElementsAre("Done!"));
  }
  EXPECT_THAT(countHiddenWhileOpen, Each(true));
  EXPECT_FALSE(Count()->isHidden());
  EXPECT_EQ(Count()->text().toStdString(), "Number of textures = " + std::to_string(expected.size()));
}

std::vector<TextureRow> TruncatedChArchive() {
  fixture::BuiltArchive archive = WriteChArchive();
  // The file ends inside the second section's route: the walk stops there,
  // after the rows of the first section.
  archive.bytes.resize(static_cast<std::size_t>(archive.sectionBases.at(1) + 1));
  WriteFile("CH.PAC", archive.bytes);
  return archive.rows;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ScanTest,
    ::testing::Values(ScanCase{"ChPac", "CH.PAC", [] { return WriteChArchive().rows; }, nullptr},
                      ScanCase{"Ch2Pac", "CH2.PAC", [] { return WriteCh2Archive().rows; }, nullptr},
                      ScanCase{"TruncatedChPac", "CH.PAC", TruncatedChArchive, "CH.PAC"},
                      ScanCase{"MissingChPac", "CH.PAC",
                               [] {
                                 std::filesystem::remove("CH.PAC");
                                 return std::vector<TextureRow>{};
                               },
                               "CH.PAC: cannot open: No such file or directory (looked in "},
                      ScanCase{"LowerCaseName", "ch2.pac",
                               [] {
                                 const fixture::BuiltArchive archive = WriteCh2Archive();
                                 std::filesystem::rename("CH2.PAC", "ch2.pac");
                                 return archive.rows;
                               },
                               nullptr},
                      ScanCase{"OtherName", "CH2.PAC.bak",
                               [] {
                                 WriteFile("CH2.PAC.bak", WriteCh2Archive().bytes);
                                 return std::vector<TextureRow>{};
                               },
                               nullptr}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace pluckor::gui_test
