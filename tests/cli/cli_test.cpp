// Runs pluckor-cli as a user would, in a scratch folder holding generated
// archives, and checks its output, its exit status and the files it leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "tests/fixture/archive_builder.h"
#include "tests/fixture/canned_archives.h"

namespace pluckor {
namespace {

namespace fs = std::filesystem;
using fixture::Layout;

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

ByteArray ReadBytes(const fs::path& path) {
  const std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

void WriteBytes(const fs::path& path, const ByteArray& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pluckor-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the small fixture of `layout` into the folder and returns what the
  // generator knows about it.
  fixture::BuiltArchive Place(Layout layout) {
    fixture::BuiltArchive built = fixture::Build(fixture::SmallFixture(layout));
    WriteBytes(folder_ / fixture::ArchiveName(layout), built.bytes);
    return built;
  }

  // Runs the tool with -C into the folder; `arguments` is passed to the shell.
  CliRun Cli(const std::string& arguments) const {
    const fs::path out = folder_.parent_path() / (folder_.filename().string() + ".out");
    const fs::path err = folder_.parent_path() / (folder_.filename().string() + ".err");
    const std::string command = std::string(PLUCKOR_CLI) + " -C '" + folder_.string() + "' " + arguments + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  // The second line of a command's message: how many files it wrote where.
  std::string FilesWritten(std::size_t count) const {
    return std::to_string(count) + (count == 1 ? " file" : " files") + " written into " +
           fs::canonical(folder_).string();
  }

  fs::path folder_;
};

std::string TabSeparated(const std::vector<TextureRow>& rows) {
  std::string text = "FileName\tFilesize\tOffset\tWidth\tLength\tCLUT Offset\tColors\n";
  for (const TextureRow& row : rows) {
    text += row.text;
    for (const std::string& value : row.subItems) text += "\t" + value;
    text += "\n";
  }
  return text;
}

TEST_F(CliTest, ListsTheRowsOfBothLayouts) {
  for (Layout layout : fixture::kLayouts) {
    const fixture::BuiltArchive built = Place(layout);
    const CliRun run = Cli("list " + fixture::ArchiveName(layout));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, TabSeparated(built.rows));
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CliTest, ExportWithoutRowsWritesEveryRowAndWithRowsOnlyThose) {
  const fixture::BuiltArchive built = Place(Layout::kCh2);
  CliRun run = Cli("export CH2.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "All files extracted!\n" + FilesWritten(built.rows.size()) + "\n");
  for (const TextureRow& row : built.rows) EXPECT_TRUE(fs::exists(folder_ / (row.text + ".bmp"))) << row.text;

  for (const TextureRow& row : built.rows) fs::remove(folder_ / (row.text + ".bmp"));
  run = Cli("export CH2.PAC 1 '0_*'");
  EXPECT_EQ(run.out, "Textures extracted!\n" + FilesWritten(2) + "\n");
  for (const TextureRow& row : built.rows) {
    EXPECT_EQ(fs::exists(folder_ / (row.text + ".bmp")), row.text.starts_with("0_")) << row.text;
  }
}

TEST_F(CliTest, ImportWritesTheEditedFileBackAndAlphaSetsThePalette) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  const TextureRow& row = built.rows.front();
  const int offset = std::stoi(row.subItems[1]);
  const int filesize = std::stoi(row.subItems[0]);
  ASSERT_EQ(Cli("export CH.PAC 1").status, 0);

  ByteArray bmp = ReadBytes(folder_ / (row.text + ".bmp"));
  bmp.back() ^= 0xFF;  // the record's last pixel byte
  WriteBytes(folder_ / (row.text + ".bmp"), bmp);
  CliRun run = Cli("import CH.PAC " + row.text);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Files Imported Successfully!\n1 texture written into CH.PAC in " +
                         fs::canonical(folder_).string() + "\n");

  const ByteArray imported = ReadBytes(folder_ / "CH.PAC");
  ASSERT_EQ(imported.size(), built.bytes.size());
  const int colors = std::stoi(row.subItems[5]);
  const int lastPixel = offset + filesize - 4 * colors - 1;
  for (std::size_t at = 0; at < imported.size(); ++at) {
    const auto position = static_cast<int>(at);
    const bool alphaByte = position >= lastPixel + 1 && position < offset + filesize && (position - lastPixel) % 4 == 0;
    if (position == lastPixel) {
      EXPECT_EQ(imported[at], built.bytes[at] ^ 0xFF);
    } else if (alphaByte) {
      EXPECT_EQ(imported[at], 128) << at;
    } else {
      EXPECT_EQ(imported[at], built.bytes[at]) << at;
    }
  }

  run = Cli("alpha CH.PAC 3f 1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Alpha value of Selected Files changed to 3f\n");
  const ByteArray changed = ReadBytes(folder_ / "CH.PAC");
  EXPECT_EQ(changed[static_cast<std::size_t>(lastPixel + 4)], 0x3F);
  EXPECT_EQ(changed[static_cast<std::size_t>(offset + filesize - 1)], 0x3F);
}

TEST_F(CliTest, PngFilesGoOutAndComeBackUnchanged) {
  const fixture::BuiltArchive built = Place(Layout::kCh2);
  CliRun run = Cli("export --format png CH2.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const TextureRow& row : built.rows) EXPECT_TRUE(fs::exists(folder_ / (row.text + ".png"))) << row.text;
  EXPECT_FALSE(fs::exists(folder_ / (built.rows.front().text + ".bmp")));
  run = Cli("import --format png CH2.PAC 1-" + std::to_string(built.rows.size()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(folder_ / "CH2.PAC"), built.bytes);
}

TEST_F(CliTest, ReportWritesTheFixedWidthFile) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  const CliRun run = Cli("report CH.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "List saved to CH.PAC.txt\n");
  const std::string report = ReadText(folder_ / "CH.PAC.txt");
  EXPECT_TRUE(report.starts_with("FileName                      FileSize  Offset    Width     Length    "
                                 "Rel. Clut Offset\r\n\r\n"));
  EXPECT_EQ(report.size(), 88 + 2 + 91 * built.rows.size());
}

// Usage errors exit with 2 before anything runs; the archive is left alone.
TEST_F(CliTest, UsageErrorsRunNothing) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  struct Case {
    const char* arguments;
    const char* error;
  };
  const Case cases[] = {
      {"", "A subcommand is required"},
      {"alpha CH.PAC 3g 1", "HEX must be one or two hexadecimal digits"},
      {"alpha CH.PAC 100 1", "HEX must be one or two hexadecimal digits"},
      {"alpha CH.PAC 3f 99", "row 99 does not exist"},
      {"import CH.PAC 2-1", "row 2-1 does not exist"},
      {"import CH.PAC 'nothing_*'", "no row's name matches \"nothing_*\""},
      {"import CH.PAC", "ROW is required"},
      {"export --format gif CH.PAC", "--format: gif not in {bmp,png}"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  EXPECT_EQ(ReadBytes(folder_ / "CH.PAC"), built.bytes);
}

TEST_F(CliTest, FailuresExitWithOneAndNameTheProblem) {
  fixture::BuiltArchive built = Place(Layout::kCh);
  built.bytes.resize(3000);
  WriteBytes(folder_ / "CH2.PAC", built.bytes);
  struct Case {
    const char* arguments;
    const char* error;
  };
  const Case cases[] = {
      {"list CH2.PAC", "CH2.PAC: at byte 16388: section 0: route field 1 lies outside the file (file length 3000)"},
      {"export CH2.PAC", "CH2.PAC: at byte 16388"},
      {"import CH.PAC 1", "0_face.bmp: cannot open: No such file or directory"},
      {"list MISSING.PAC", "MISSING.PAC: cannot open: No such file or directory"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << ": " << run.err;
  }
  EXPECT_FALSE(fs::exists(folder_ / "MISSING.PAC"));

  ASSERT_EQ(Cli("export CH.PAC 1").status, 0);
  const std::string bmp = (folder_ / (built.rows.front().text + ".bmp")).string();
  fs::resize_file(bmp, fs::file_size(bmp) + 1);
  const CliRun run = Cli("import CH.PAC 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("pluckor-cli: Import file is incorrect size\n")) << run.err;
}

TEST_F(CliTest, NamesOtherThanTheTwoArchivesListNothingWithAWarning) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  WriteBytes(folder_ / "ch.pac", built.bytes);
  const CliRun run = Cli("list ch.pac");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, TabSeparated({}));
  EXPECT_NE(run.err.find("exact and case-sensitive"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace pluckor
