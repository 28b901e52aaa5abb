// Runs pluckor-cli as a user would, in a scratch folder holding generated
// archives, and checks its output, its exit status and the files it leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "archive/byte_array.h"
#include "tests/fixture/archive_builder.h"
#include "tests/fixture/canned_archives.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_disk.h"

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

using test_support::ReadFile;
using test_support::WriteFile;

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
    WriteFile(folder_ / fixture::ArchiveName(layout), built.bytes);
    return built;
  }

  // Runs the tool with -C into the folder; `arguments` is passed to the shell.
  CliRun Cli(const std::string& arguments) const { return Shell(" -C '" + folder_.string() + "' " + arguments); }

  // Runs the tool with `arguments` alone, after `before` in the same shell.
  CliRun Shell(const std::string& arguments, const std::string& before = "") const {
    const fs::path out = folder_.parent_path() / (folder_.filename().string() + ".out");
    const fs::path err = folder_.parent_path() / (folder_.filename().string() + ".err");
    const std::string command = before + std::string(PLUCKOR_CLI) + arguments + " >'" + out.string() + "' 2>'" +
                                err.string() + "'";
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
    for (int item = kFilesize; item <= kColors; ++item) text += "\t" + std::to_string(row.Value(SubItem(item)));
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
  const int offset = row.offset;
  const int filesize = row.filesize;
  ASSERT_EQ(Cli("export CH.PAC 1").status, 0);

  ByteArray bmp = ReadFile(folder_ / (row.text + ".bmp"));
  bmp.back() ^= 0xFF;  // the record's last pixel byte
  WriteFile(folder_ / (row.text + ".bmp"), bmp);
  CliRun run = Cli("import CH.PAC " + row.text);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with(
      "Files Imported Successfully!\n1 row written into CH.PAC; undo journal CH.PAC.undo: 1 command, "))
      << run.out;

  const ByteArray imported = ReadFile(folder_ / "CH.PAC");
  ASSERT_EQ(imported.size(), built.bytes.size());
  const int colors = row.colors;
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

  // A row that two selectors name is still one row.
  run = Cli("alpha CH.PAC 3f 1 1-1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("Alpha value of Selected Files changed to 3f\n"
                                  "1 row written into CH.PAC; undo journal CH.PAC.undo: 2 commands, "))
      << run.out;
  const ByteArray changed = ReadFile(folder_ / "CH.PAC");
  EXPECT_EQ(changed[static_cast<std::size_t>(lastPixel + 4)], 0x3F);
  EXPECT_EQ(changed[static_cast<std::size_t>(offset + filesize - 1)], 0x3F);
}

// --dir names the folder that export writes into and import reads from.
TEST_F(CliTest, ExportAndImportUseTheFolderThatDirNames) {
  const fixture::BuiltArchive built = Place(Layout::kCh2);
  fs::create_directory(folder_ / "out");
  CliRun run = Cli("export --dir out CH2.PAC 1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Textures extracted!\n1 file written into " + fs::canonical(folder_ / "out").string() + "\n");
  const fs::path file = folder_ / "out" / (built.rows.front().text + ".bmp");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(folder_ / (built.rows.front().text + ".bmp")));

  ByteArray bmp = ReadFile(file);
  bmp.back() ^= 0xFF;
  WriteFile(file, bmp);
  run = Cli("import --dir out CH2.PAC 1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFile(folder_ / "CH2.PAC"), built.bytes);
  // Without --dir, import looks in the working folder, where there is no file.
  run = Cli("import CH2.PAC 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(built.rows.front().text + ".bmp"), std::string::npos) << run.err;
  // A folder that does not exist is a usage error.
  EXPECT_EQ(Cli("export --dir missing CH2.PAC").status, 2);
}

TEST_F(CliTest, PngFilesGoOutAndComeBackUnchanged) {
  const fixture::BuiltArchive built = Place(Layout::kCh2);
  CliRun run = Cli("export --format png CH2.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const TextureRow& row : built.rows) EXPECT_TRUE(fs::exists(folder_ / (row.text + ".png"))) << row.text;
  EXPECT_FALSE(fs::exists(folder_ / (built.rows.front().text + ".bmp")));
  run = Cli("import --format png CH2.PAC 1-" + std::to_string(built.rows.size()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder_ / "CH2.PAC"), built.bytes);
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
      {"import CH.PAC 1-99999999999", "row 1-99999999999 does not exist: the list has rows 1 to "},
      {"alpha CH.PAC 3f 99999999999", "row 99999999999 does not exist"},
      {"import CH.PAC 'nothing_*'", "no row's name matches \"nothing_*\""},
      {"import CH.PAC", "ROW is required"},
      {"undo", "ARCHIVE is required"},
      {"undo --command 0 CH.PAC", "--command: N must be a command's number as history prints it: 1 or more"},
      {"undo --command -1 CH.PAC", "N must be a command's number"},
      {"undo --command 2x CH.PAC", "N must be a command's number"},
      {"undo --command 99999999999 CH.PAC", "N must be a command's number"},
      {"export --format gif CH.PAC", "--format: gif not in {bmp,png}"},
      {"copies CH.PAC ./CH.PAC", "ARCHIVE2: ./CH.PAC is CH.PAC itself: name the other archive, or none"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), built.bytes);

  // An empty folder would silently mean the current one.
  const CliRun run = Shell(" -C '' list CH.PAC");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("-C: DIR must not be empty"), std::string::npos) << run.err;
}

TEST_F(CliTest, FailuresExitWithOneAndNameTheProblem) {
  fixture::BuiltArchive built = Place(Layout::kCh);
  built.bytes.resize(3000);
  WriteFile(folder_ / "CH2.PAC", built.bytes);
  struct Case {
    const char* arguments;
    const char* error;
  };
  const Case cases[] = {
      {"list CH2.PAC", "CH2.PAC: at byte 16388: section 0: route field 1 lies outside the file (file length 3000)"},
      {"export CH2.PAC", "CH2.PAC: at byte 16388"},
      {"import CH.PAC 1", "0_face.bmp: cannot open: No such file or directory"},
      {"list MISSING.PAC", "MISSING.PAC: cannot open: No such file or directory (looked in /"},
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
  WriteFile(folder_ / "CH.PAC.bak", built.bytes);
  const CliRun run = Cli("list CH.PAC.bak");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, TabSeparated({}));
  EXPECT_NE(run.err.find("in any letter case"), std::string::npos) << run.err;
}


// The position of the alpha byte of a row's first palette entry.
std::size_t FirstAlphaByte(const TextureRow& row) { return row.offset + row.clutOffset + 11; }

TEST_F(CliTest, ALowerCaseArchiveNameListsItsLayoutsRows) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  std::filesystem::rename(folder_ / "CH.PAC", folder_ / "ch.pac");
  const CliRun run = Cli("list ch.pac");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, TabSeparated(built.rows));
}

// A name in another letter case finds the file, and every command, the
// journal and the report go by the name the file has.
TEST_F(CliTest, ANameInAnotherLetterCaseWorksOnTheFileUnderItsOwnName) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  std::filesystem::rename(folder_ / "CH.PAC", folder_ / "ch.pac");
  EXPECT_EQ(Cli("list CH.PAC").out, TabSeparated(built.rows));
  CliRun run = Cli("alpha CH.PAC 3f 1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("Alpha value of Selected Files changed to 3f\n"
                                  "1 row written into ch.pac; undo journal ch.pac.undo: 1 command, "))
      << run.out;
  EXPECT_EQ(ReadFile(folder_ / "ch.pac")[FirstAlphaByte(built.rows.front())], 0x3F);
  EXPECT_EQ(Cli("report Ch.Pac").out, "List saved to ch.pac.txt\n");
  run = Cli("undo CH.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("Undone: \"alpha\" on 1 row of ch.pac")) << run.out;
  EXPECT_EQ(ReadFile(folder_ / "ch.pac"), built.bytes);
  EXPECT_TRUE(fs::exists(folder_ / "ch.pac.txt"));
  for (const char* name : {"CH.PAC", "CH.PAC.undo", "CH.PAC.txt", "Ch.Pac.txt"}) {
    EXPECT_FALSE(fs::exists(folder_ / name)) << name;
  }
}

TEST_F(CliTest, UndoTakesBackOneCommandAtATimeAndExitsWithOneWhenNothingIsLeft) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  ASSERT_EQ(Cli("alpha CH.PAC 11 '*_*'").status, 0);
  const ByteArray afterFirst = ReadFile(folder_ / "CH.PAC");
  ASSERT_EQ(Cli("alpha CH.PAC 22 1").status, 0);

  CliRun run = Cli("undo CH.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Undone: \"alpha\" on 1 row of CH.PAC: " + built.rows[0].text +
                         "\nundo journal CH.PAC.undo: 1 command, " +
                         std::to_string(fs::file_size(folder_ / "CH.PAC.undo")) + " bytes\n");
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), afterFirst);
  run = Cli("undo CH.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), built.bytes);
  EXPECT_FALSE(fs::exists(folder_ / "CH.PAC.undo"));

  run = Cli("undo CH.PAC");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pluckor-cli: CH.PAC: nothing to undo: there is no undo journal CH.PAC.undo\n");
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), built.bytes);
}

// Undo writes only into the file that the command wrote into: not into
// another file that the name has come to lead to, nor into one that already
// holds the old bytes. It says which, writes nothing and keeps the journal.
TEST_F(CliTest, UndoBelongsToTheFileTheCommandWroteInto) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  fs::create_directories(folder_ / "g1");
  fs::create_directories(folder_ / "g2");
  fs::rename(folder_ / "CH.PAC", folder_ / "g1" / "CH.PAC");
  WriteFile(folder_ / "g2" / "CH.PAC", built.bytes);
  fs::create_symlink("g1/CH.PAC", folder_ / "CH.PAC");
  ASSERT_EQ(Cli("alpha CH.PAC 11 '*_*'").status, 0);
  const ByteArray written = ReadFile(folder_ / "g1" / "CH.PAC");
  const ByteArray journal = ReadFile(folder_ / "CH.PAC.undo");

  fs::remove(folder_ / "CH.PAC");
  fs::create_symlink("g2/CH.PAC", folder_ / "CH.PAC");
  CliRun run = Cli("undo CH.PAC");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("pluckor-cli: CH.PAC: is not the file that \"alpha\" wrote into (that was device "))
      << run.err;
  EXPECT_TRUE(run.err.ends_with("): nothing undone; the journal is kept\n")) << run.err;
  EXPECT_EQ(ReadFile(folder_ / "g2" / "CH.PAC"), built.bytes);
  EXPECT_EQ(ReadFile(folder_ / "g1" / "CH.PAC"), written);
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC.undo"), journal);

  // The same file again, but with its old bytes copied back into it.
  fs::remove(folder_ / "CH.PAC");
  fs::create_symlink("g1/CH.PAC", folder_ / "CH.PAC");
  test_support::OverwriteFile(folder_ / "g1" / "CH.PAC", 0, built.bytes);
  run = Cli("undo CH.PAC");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pluckor-cli: CH.PAC: already holds the bytes that \"alpha\" replaced: nothing undone; the "
                     "journal is kept\n");
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC.undo"), journal);

  test_support::OverwriteFile(folder_ / "g1" / "CH.PAC", 0, written);
  run = Cli("undo CH.PAC");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder_ / "g1" / "CH.PAC"), built.bytes);
  EXPECT_FALSE(fs::exists(folder_ / "CH.PAC.undo"));
}

// An immutable folder, which not even root may change: undo restores the
// archive, says so, leaves the journal empty and exits 0.
TEST_F(CliTest, UndoInAFolderThatCannotBeWrittenRestoresTheArchive) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  ASSERT_EQ(Cli("alpha CH.PAC 11 '*_*'").status, 0);
  if (std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system cannot make a folder immutable";
  }
  const CliRun run = Cli("undo CH.PAC");
  const CliRun again = Cli("undo CH.PAC");
  EXPECT_EQ(std::system(("chattr -i '" + folder_.string() + "'").c_str()), 0);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("\nCH.PAC.undo is left empty, as its folder cannot be written (Operation not "
                                "permitted): nothing is left to undo\n"))
      << run.out;
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), built.bytes);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "pluckor-cli: CH.PAC: nothing to undo: CH.PAC.undo holds no command\n");
}

TEST_F(CliTest, LinksNamedLikeItsFilesAreReplacedNotFollowed) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  const fs::path outside = folder_.string() + "-outside";
  fs::create_directories(outside);
  WriteFile(outside / "victim", {1, 2, 3});
  // One export file links outside the folder, one to the archive itself,
  // one nowhere; the report links outside too.
  fs::create_symlink(outside / "victim", folder_ / (built.rows[0].text + ".bmp"));
  fs::create_symlink(folder_ / "CH.PAC", folder_ / (built.rows[1].text + ".bmp"));
  fs::create_symlink(outside / "created", folder_ / (built.rows[2].text + ".bmp"));
  fs::create_symlink(outside / "victim", folder_ / "CH.PAC.txt");

  EXPECT_EQ(Cli("export CH.PAC").status, 0);
  EXPECT_EQ(Cli("report CH.PAC").status, 0);
  EXPECT_EQ(ReadFile(outside / "victim"), (ByteArray{1, 2, 3}));
  EXPECT_FALSE(fs::exists(outside / "created"));
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), built.bytes);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / (built.rows[k].text + ".bmp"))));
  fs::remove_all(outside);
}

TEST_F(CliTest, FifosNamedLikeItsFilesAreRefusedWithinASecond) {
  const fixture::BuiltArchive built = Place(Layout::kCh);
  ASSERT_EQ(::mkfifo((folder_ / (built.rows[0].text + ".bmp")).c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((folder_ / "CH2.PAC").c_str(), 0666), 0);
  struct Case {
    std::string arguments;
    std::string error;
  };
  const Case cases[] = {{"list CH2.PAC", "pluckor-cli: CH2.PAC: is a FIFO, not a regular file\n"},
                        {"import CH.PAC 1", "pluckor-cli: " + built.rows[0].text +
                                                ".bmp: is a FIFO, not a regular file\nNothing was written into CH.PAC.\n"}};
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    // The timeout keeps a blocked run from stalling the suite.
    const CliRun run = Shell(" -C '" + folder_.string() + "' " + c.arguments, "timeout 10 ");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.arguments;
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err, c.error);
  }
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), built.bytes);
}

TEST_F(CliTest, ExportOnAFullDiskKeepsTheOldFilesWhole) {
  const test_support::ScratchFolder scratch;
  const test_support::SmallDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const fixture::BuiltArchive built = fixture::Build(fixture::SmallFixture(Layout::kCh));
  WriteFile(disk.path() / "CH.PAC", built.bytes);
  const std::string inDisk = " -C '" + disk.path().string() + "' ";
  ASSERT_EQ(Shell(inDisk + "export CH.PAC 1").status, 0);
  const fs::path edited = disk.path() / (built.rows[0].text + ".bmp");
  ByteArray bmp = ReadFile(edited);
  bmp.back() ^= 0xFF;
  WriteFile(edited, bmp);
  disk.Fill("filler");

  const CliRun run = Shell(inDisk + "export CH.PAC");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(edited), bmp);
  for (const auto& entry : fs::directory_iterator(disk.path())) {
    EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

TEST_F(CliTest, AHugeArchiveUnderAMemoryLimitEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  const int archive = ::open((folder_ / "CH.PAC").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_EQ(::ftruncate(archive, std::int64_t{4} << 30), 0);  // sparse: nothing on disk
  ::close(archive);
  const CliRun run = Shell(" -C '" + folder_.string() + "' list CH.PAC", "ulimit -v 262144; ");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("pluckor-cli: ")) << run.err;
}

// The small fixture followed by 4 GiB of nothing: the commands read the
// tables and the records they need, so 256 MiB of address space serve them.
TEST_F(CliTest, AHugeArchiveOfFewRowsNeedsMemoryForItsRowsOnly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  const fixture::BuiltArchive built = Place(Layout::kCh);
  fs::resize_file(folder_ / "CH.PAC", std::uintmax_t{4} << 30);  // sparse: nothing more on disk
  const std::string limited = "ulimit -v 262144; ";
  const std::string inFolder = " -C '" + folder_.string() + "' ";
  CliRun run = Shell(inFolder + "list CH.PAC", limited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, TabSeparated(built.rows));
  for (const char* command : {"export CH.PAC 1", "alpha CH.PAC 33 1", "undo CH.PAC"}) {
    run = Shell(inFolder + command, limited);
    EXPECT_EQ(run.status, 0) << command << ": " << run.err;
  }
  const ByteArray exported = ReadFile(folder_ / (built.rows[0].text + ".bmp"));
  EXPECT_EQ(exported.size(), built.rows[0].filesize - 10);
  ByteArray head(built.bytes.size());
  std::ifstream archive(folder_ / "CH.PAC", std::ios::binary);
  archive.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, built.bytes);
}

// The large archives of the kill tests: CH.PAC holds 20,000 textures, so that
// a command over every row is still writing when it is killed.
void WriteLargeArchives(const fs::path& folder) {
  ASSERT_EQ(std::system((std::string(PLUCKOR_FORGE) + " --large '" + folder.string() +
                         "' --textures 40000 --megabytes 30 >/dev/null").c_str()),
            0);
}

// The first row that `list` prints.
TextureRow FirstListedRow(const std::string& listing) {
  const std::size_t firstRow = listing.find('\n') + 1;
  const std::string line = listing.substr(firstRow, listing.find('\n', firstRow) - firstRow);
  std::vector<std::string> fields;
  for (std::size_t start = 0, tab = 0; tab != std::string::npos; start = tab + 1) {
    tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
  }
  TextureRow row;
  if (fields.size() != 7) {
    ADD_FAILURE() << "not a row: " << line;
    return row;
  }
  row.text = fields[0];
  for (int item = kFilesize; item <= kColors; ++item) {
    const std::int32_t value = std::stoi(fields[static_cast<std::size_t>(item)]);
    switch (item) {
      case kFilesize: row.filesize = value; break;
      case kOffset: row.offset = value; break;
      case kWidth: row.width = value; break;
      case kHeight: row.height = value; break;
      case kClutOffset: row.clutOffset = value; break;
      default: row.colors = value;
    }
  }
  return row;
}

// Runs pluckor-cli with `arguments` in `folder` and kills it with SIGKILL as
// soon as the archive's byte at `position` holds `written`. Returns the
// program's wait status.
int KillOnceWritten(const fs::path& folder, const std::vector<std::string>& arguments, std::size_t position,
                    std::uint8_t written) {
  const std::string directory = folder.string();
  std::vector<const char*> argv = {PLUCKOR_CLI, "-C", directory.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, PLUCKOR_CLI, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << PLUCKOR_CLI;
    return -1;
  }
  const int watched = ::open((folder / "CH.PAC").c_str(), O_RDONLY | O_CLOEXEC);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::uint8_t byte = 0;
  int status = 0;
  while (::pread(watched, &byte, 1, static_cast<off_t>(position)) == 1 && byte != written &&
         ::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  ::close(watched);
  return status;
}

bool KilledBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

// The program killed in the middle of a long command over every row of the
// large CH.PAC, after an alpha change of every row that went through.
class CliKillTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    WriteLargeArchives(folder_);
    original_ = ReadFile(folder_ / "CH.PAC");
    ASSERT_EQ(Cli("alpha CH.PAC 11 '*_*'").status, 0);
    afterFirst_ = ReadFile(folder_ / "CH.PAC");
    first_ = FirstListedRow(Cli("list CH.PAC").out);
  }

  ByteArray original_;
  ByteArray afterFirst_;  // after the command before the one killed
  TextureRow first_;      // the row each command writes first
};

// The next command says that the killed one did not finish, and undo
// restores the archive byte for byte, one command at a time.
TEST_F(CliKillTest, UndoRestoresTheArchiveExactlyAfterAKillMidCommand) {
  const ByteArray& original = original_;
  const ByteArray& afterFirst = afterFirst_;

  // Killed as soon as the first row holds its new alpha.
  const int status = KillOnceWritten(folder_, {"alpha", "CH.PAC", "5a", "*_*"}, FirstAlphaByte(first_), 0x5A);
  ASSERT_TRUE(KilledBySigkill(status)) << "the command ended before it was killed";
  const ByteArray killed = ReadFile(folder_ / "CH.PAC");
  ASSERT_NE(killed, afterFirst) << "killed before its first write";

  const CliRun next = Cli("alpha CH.PAC 33 1");
  EXPECT_NE(next.out.find("An earlier \"alpha\" on 20000 rows of CH.PAC did not finish; Undo puts back what it "
                          "wrote."),
            std::string::npos)
      << next.out;
  EXPECT_EQ(Cli("undo CH.PAC").status, 0);
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), killed);
  const CliRun interrupted = Cli("undo CH.PAC");
  // Undo names the rows whose old bytes the journal took before the kill, a
  // batch or more.
  EXPECT_TRUE(interrupted.out.starts_with("Undone: the interrupted \"alpha\" on ")) << interrupted.out;
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), afterFirst);
  EXPECT_EQ(Cli("undo CH.PAC").status, 0);
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), original);
  EXPECT_EQ(Cli("undo CH.PAC").status, 1);
}

// The same for an import of every row. The first row's file is edited, and
// every row's palette goes back to the alpha 80 hex that BMP files bring,
// so each row that the import reaches changes.
TEST_F(CliKillTest, UndoRestoresTheArchiveExactlyAfterAKillMidImport) {
  const ByteArray& original = original_;
  const ByteArray& beforeImport = afterFirst_;
  const TextureRow& first = first_;
  ASSERT_EQ(Cli("export CH.PAC").status, 0);
  // The file's last byte is its record's last pixel byte.
  const fs::path firstFile = folder_ / (first.text + ".bmp");
  ByteArray bmp = ReadFile(firstFile);
  bmp.back() ^= 0xFF;
  WriteFile(firstFile, bmp);
  const std::size_t lastPixel = first.offset + first.filesize - 4 * first.colors - 1;

  const int status = KillOnceWritten(folder_, {"import", "CH.PAC", "*_*"}, lastPixel,
                                     static_cast<std::uint8_t>(beforeImport[lastPixel] ^ 0xFF));
  ASSERT_TRUE(KilledBySigkill(status)) << "the import ended before it was killed";
  const ByteArray killed = ReadFile(folder_ / "CH.PAC");
  ASSERT_NE(killed, beforeImport) << "killed before its first write";

  const CliRun next = Cli("undo CH.PAC");
  EXPECT_EQ(next.status, 0) << next.err;
  // The rows whose old bytes the journal took before the kill, a batch or more.
  EXPECT_TRUE(next.out.starts_with("Undone: the interrupted \"import\" on ")) << next.out;
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), beforeImport);
  // The command before it, then nothing.
  const CliRun before = Cli("undo CH.PAC");
  EXPECT_TRUE(before.out.starts_with("Undone: \"alpha\" on 20000 rows of CH.PAC")) << before.out;
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC"), original);
  EXPECT_EQ(Cli("undo CH.PAC").status, 1);
}


// Whether the process has a file ending in `suffix` open.
bool HasOpen(pid_t process, const std::string& suffix) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error).string().ends_with(suffix)) return true;
  }
  return false;
}

// An import stopped while it reads its files; meanwhile another program
// rewrites 100 bytes of the archive in place and sets its times back, as
// `touch -r` does. Resumed, the import refuses once and writes nothing.
TEST_F(CliKillTest, AnImportStoppedWhileAnotherProgramRewritesTheArchiveRefusesOnce) {
  ASSERT_EQ(Cli("export CH.PAC").status, 0);
  const ByteArray journal = ReadFile(folder_ / "CH.PAC.undo");
  const std::string directory = folder_.string();
  const fs::path err = folder_.string() + ".err";
  const char* argv[] = {PLUCKOR_CLI, "-C", directory.c_str(), "import", "CH.PAC", "*_*", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, PLUCKOR_CLI, &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!HasOpen(child, ".bmp") && std::chrono::steady_clock::now() < deadline) {
  }
  ::kill(child, SIGSTOP);
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC.undo"), journal) << "stopped only once it was writing";

  const fs::path archive = folder_ / "CH.PAC";
  struct stat info {};
  ASSERT_EQ(::stat(archive.c_str(), &info), 0);
  test_support::OverwriteFile(archive, 5000, ByteArray(100, 0x77));
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, archive.c_str(), times, 0), 0);
  const ByteArray rewritten = ReadFile(archive);

  ::kill(child, SIGCONT);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(ReadText(err), "pluckor-cli: CH.PAC changed on disk since it was listed\n");
  fs::remove(err);
  EXPECT_EQ(ReadFile(archive), rewritten);
  EXPECT_EQ(ReadFile(folder_ / "CH.PAC.undo"), journal);
}

}  // namespace
}  // namespace pluckor
