/*
 * Saves texture lists as text reports and compares the files byte for byte with lines put together
 * by hand. The rows come either from the tests themselves, to reach exact field widths, or from a
 * scanned archive. The report takes the given name with .txt added, and what the user is told is
 * collected in RecordingMessages. Each line has a 30-character name and six 10-character numbers,
 * less the final character, which makes 89.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/report_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/canned_archives.h"

namespace pluckor {
namespace {

using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::Shown;

// The columns are 30 + 10 + 10 + 10 + 10 + 16 = 86 characters. The colour count, last in each row,
// has no heading.
const std::string kHeader = "FileName" + std::string(22, ' ') + "FileSize" + std::string(2, ' ') + "Offset" +
                            std::string(4, ' ') + "Width" + std::string(5, ' ') + "Length" + std::string(4, ' ') +
                            "Rel. Clut Offset";

std::string ReadText(const std::string& path) {
  const ByteArray bytes = test_support::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

PlainTextureList ListOf(const std::vector<TextureRow>& rows) {
  PlainTextureList list;
  for (const TextureRow& row : rows) list.Append(row);
  return list;
}

TEST(Report, WritesTheHeaderAndOneFixedWidthLinePerRow) {
  ScratchFolder folder;
  // Longer than the 181 bytes of the new report, so any tail of the old one would show.
  test_support::WriteFile("CH.PAC.txt", ByteArray(5000, 'x'));  // an older report is replaced
  PlainTextureList list = ListOf({test_support::Row("3_face", 640, 16384, 32, 32, 568, 16)});
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, SaveListReport(list, "CH.PAC")).failed());
  ASSERT_EQ(kHeader.size(), 86u);
  const std::string line = "3_face" + std::string(24, ' ') + "640" + std::string(7, ' ') + "16384" +
                           std::string(5, ' ') + "32" + std::string(8, ' ') + "32" + std::string(8, ' ') + "568" +
                           std::string(7, ' ') + "16" + std::string(7, ' ');
  ASSERT_EQ(line.size(), 89u);
  EXPECT_EQ(ReadText("CH.PAC.txt"), kHeader + "\r\n\r\n" + line + "\r\n");
  EXPECT_EQ(messages.informed, std::vector<std::string>{"List saved to CH.PAC.txt"});
}

TEST(Report, EmptyListWritesNothingAndSaysSo) {
  ScratchFolder folder;
  RecordingMessages messages;
  // An empty list counts as success, and no file may appear under the given name.
  ASSERT_FALSE(Shown(messages, SaveListReport(PlainTextureList(), "Select FileName")).failed());
  EXPECT_EQ(messages.informed, std::vector<std::string>{"List Empty!"});
  EXPECT_EQ(folder.Files(), std::vector<std::string>{});
}

TEST(Report, FieldsUpToTheirWidthFitAndTheLastLosesItsLastCharacter) {
  ScratchFolder folder;
  const std::string thirty(30, 'n');
  // Name, file size and colour count fill their columns exactly, so the first three fields run
  // together without a space. The colour count has ten characters, and the cut at 89 takes its
  // final 9.
  const TextureRow full = test_support::Row(thirty, 1234567890, 1, 2, 3, 4, -123456789);
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, SaveListReport(ListOf({full}), "CH2.PAC")).failed());
  const std::string line = thirty + "1234567890" + "1" + std::string(9, ' ') + "2" + std::string(9, ' ') + "3" +
                           std::string(9, ' ') + "4" + std::string(9, ' ') + "-12345678";
  EXPECT_EQ(ReadText("CH2.PAC.txt"), kHeader + "\r\n\r\n" + line + "\r\n");
}

TEST(Report, TooWideFieldEndsTheReportKeepingEarlierLines) {
  TextureRow longText = test_support::Row(std::string(31, 't'), 1, 2, 3, 4, 5, 6);
  // The smallest int, written as a sum because its digits alone do not fit an int. It prints as 11
  // characters, one too many for its column, just as the name above has 31 for 30.
  const TextureRow longValue = test_support::Row("0_wide", 1, 2, -2147483647 - 1, 4, 5, 6);
  for (const TextureRow& bad : {longText, longValue}) {
    SCOPED_TRACE(bad.text);
    ScratchFolder folder;
    const TextureRow good = test_support::Row("0_ok", 1, 2, 3, 4, 5, 6);
    RecordingMessages messages;
    // The bad row stands between two good ones, to show that the row before it is kept and the one
    // after it is not written.
    const Outcome outcome = Shown(messages, SaveListReport(ListOf({good, bad, good}), "CH.PAC"));
    ASSERT_TRUE(outcome.failed());
    EXPECT_NE(outcome.message.find("row 2"), std::string::npos) << outcome.message;
    EXPECT_TRUE(messages.informed.empty());
    const std::string text = ReadText("CH.PAC.txt");
    EXPECT_EQ(text.rfind(kHeader + "\r\n\r\n0_ok", 0), 0u);
    // Header, two line ends, one full line and its line end make 181 bytes, so not even part of
    // the bad row is in the file.
    EXPECT_EQ(text.size(), 86 + 4 + 89 + 2u);
  }
}

TEST(Report, ScannedFixtureGivesOneLinePerRow) {
  ScratchFolder folder;
  const fixture::BuiltArchive built = fixture::Build(fixture::DemoArchive(fixture::Layout::kCh));
  const test_support::Scanned scanned = test_support::WriteAndScan(built, fixture::Layout::kCh);
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, SaveListReport(scanned.list, "CH.PAC")).failed());
  std::string expected = kHeader + "\r\n\r\n";
  for (const TextureRow& row : built.rows) {
    // Names in the demo archive must not pass 30 characters, or this unsigned subtraction would
    // wrap. The expected text uses the builder's rows, so a scanning mistake cannot cancel itself
    // out.
    std::string line = row.text + std::string(30 - row.text.size(), ' ');
    for (int item = kFilesize; item <= kColors; ++item) {
      const std::string value = std::to_string(row.Value(SubItem(item)));
      line += value + std::string(10 - value.size(), ' ');
    }
    expected += line.substr(0, 89) + "\r\n";
  }
  EXPECT_EQ(ReadText("CH.PAC.txt"), expected);
}

}  // namespace
}  // namespace pluckor
