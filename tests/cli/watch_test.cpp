// pluckor-cli watch, run as a modder runs it beside an editor: files saved
// by rename, in place, in two parts, wrongly, and a stop by SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "archive/byte_array.h"
#include "tests/fixture/archive_builder.h"
#include "tests/fixture/canned_archives.h"
#include "tests/fixture/copies_archives.h"
#include "tests/support/files.h"

namespace pluckor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::WriteFile;

// pluckor-cli started with its standard output on a pipe, read line by line.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<const char*> argv = {PLUCKOR_CLI};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn(&pid_, PLUCKOR_CLI, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    out_ = ends[0];
  }
  ~CliProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  // The next line of output without its newline, or "(none)" when none
  // comes within `wait`.
  std::string NextLine(std::chrono::milliseconds wait = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return "(none)";
      char chunk[4096];
      const ssize_t length = ::read(out_, chunk, sizeof chunk);
      if (length <= 0) return "(none)";
      buffered_.append(chunk, static_cast<std::size_t>(length));
    }
  }

  // Sends `signal` and waits for the exit; the wait status.
  int Stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

class CliWatch : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pluckor-watch-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    built_ = fixture::Build(fixture::DemoArchive(fixture::Layout::kCh));
    WriteFile(folder_ / "CH.PAC", built_.bytes);
  }
  void TearDown() override { fs::remove_all(folder_); }

  int Cli(const std::string& arguments) const {
    const std::string command =
        std::string(PLUCKOR_CLI) + " -C '" + folder_.string() + "' " + arguments + " >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> Watch(const std::vector<std::string>& rows) const {
    std::vector<std::string> arguments = {"-C", folder_.string(), "watch", "CH.PAC"};
    arguments.insert(arguments.end(), rows.begin(), rows.end());
    return arguments;
  }
  fs::path File(int row) const { return folder_ / (built_.rows.at(static_cast<std::size_t>(row)).text + ".bmp"); }
  std::string Name(int row) const { return File(row).filename().string(); }
  ByteArray Archive() const { return ReadFile(folder_ / "CH.PAC"); }

  // The exported file of `row` with its last byte, a pixel byte, changed.
  ByteArray Edited(int row, std::uint8_t change) const {
    ByteArray bytes = ReadFile(File(row));
    bytes.back() ^= change;
    return bytes;
  }
  // Saves as most editors do: a temporary file renamed over the name.
  void SaveByRename(int row, const ByteArray& bytes) const {
    const fs::path temporary = folder_ / ".save-in-progress";
    WriteFile(temporary, bytes);
    fs::rename(temporary, File(row));
  }

  fs::path folder_;
  fixture::BuiltArchive built_;
};

std::string Written(const std::string& file, int commands) {
  return file + " written into CH.PAC (undo journal: " + std::to_string(commands) +
         (commands == 1 ? " command)" : " commands)");
}

// Every kind of save, one after the other; each written file is one journal
// entry, and undo takes every one back to the original bytes.
TEST_F(CliWatch, WritesEachSavedFileBackOnceAndUndoTakesEveryOneBack) {
  ASSERT_EQ(Cli("export CH.PAC 1 2 3"), 0);
  const ByteArray original = Archive();
  // Row 3's file is missing at the start.
  const ByteArray third = Edited(2, 0x3C);
  fs::remove(File(2));
  CliProcess watch(Watch({"1", "2", "3"}));
  EXPECT_EQ(watch.NextLine(), "Watching 3 files in " + fs::canonical(folder_).string() + "; Ctrl+C stops");

  // A save by rename.
  SaveByRename(0, Edited(0, 0xFF));
  EXPECT_EQ(watch.NextLine(), Written(Name(0), 1));
  const ByteArray afterFirst = Archive();
  EXPECT_NE(afterFirst, original);

  // A save in place.
  WriteFile(File(1), Edited(1, 0x0F));
  EXPECT_EQ(watch.NextLine(), Written(Name(1), 2));

  // Written in two parts with a pause longer than the settle time: nothing
  // is taken until the writer closes the file.
  {
    const ByteArray bytes = Edited(0, 0x01);
    std::FILE* file = std::fopen(File(0).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() / 2, file);
    std::fflush(file);
    EXPECT_EQ(watch.NextLine(600ms), "(none)");
    const ByteArray paused = Archive();
    std::fwrite(bytes.data() + bytes.size() / 2, 1, bytes.size() - bytes.size() / 2, file);
    std::fclose(file);
    EXPECT_EQ(paused, Archive()) << "a half-written file went into the archive";
    EXPECT_EQ(watch.NextLine(), Written(Name(0), 3));
  }

  // A wrong file is refused once, naming it, and writes nothing.
  const ByteArray beforeWrong = Archive();
  ByteArray wrong = ReadFile(File(1));
  wrong.resize(wrong.size() - 7);
  SaveByRename(1, wrong);
  const std::string refused = watch.NextLine();
  EXPECT_TRUE(refused.starts_with(Name(1) + " refused: ")) << refused;
  EXPECT_TRUE(refused.ends_with("; CH.PAC unchanged")) << refused;
  EXPECT_EQ(watch.NextLine(700ms), "(none)") << "refused more than once for one save";
  EXPECT_EQ(Archive(), beforeWrong);

  // The file that was missing at the start is waited for.
  SaveByRename(2, third);
  EXPECT_EQ(watch.NextLine(), Written(Name(2), 4));

  const int status = watch.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int undo = 0; undo < 4; ++undo) EXPECT_EQ(Cli("undo CH.PAC"), 0) << undo;
  EXPECT_EQ(Archive(), original);
  EXPECT_EQ(Cli("undo CH.PAC"), 1);
}

// SIGINT ends it as SIGTERM does; the journal holds what was written.
TEST_F(CliWatch, StopsWithStatusZeroOnSigint) {
  ASSERT_EQ(Cli("export CH.PAC 1"), 0);
  CliProcess watch(Watch({"1"}));
  EXPECT_TRUE(watch.NextLine().starts_with("Watching 1 file in "));
  SaveByRename(0, Edited(0, 0xFF));
  EXPECT_EQ(watch.NextLine(), Written(Name(0), 1));
  const int status = watch.Stop(SIGINT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Cli("undo CH.PAC"), 0);
  EXPECT_EQ(Archive(), built_.bytes);
}

// Another program writes into the archive while it is watched: the next
// save lists it again and is written as the journal's next command.
TEST_F(CliWatch, ListsAnArchiveChangedByAnotherProgramAgainBeforeWriting) {
  ASSERT_EQ(Cli("export CH.PAC 1"), 0);
  CliProcess watch(Watch({"1"}));
  EXPECT_TRUE(watch.NextLine().starts_with("Watching 1 file in "));
  ASSERT_EQ(Cli("alpha CH.PAC 20 2"), 0);
  const ByteArray changed = Archive();
  SaveByRename(0, Edited(0, 0xFF));
  EXPECT_EQ(watch.NextLine(), Written(Name(0), 2));
  EXPECT_EQ(watch.Stop(SIGTERM), 0);
  EXPECT_EQ(Cli("undo CH.PAC"), 0);
  EXPECT_EQ(Archive(), changed);
}

// With --dir the files are watched in that folder, as export and import
// take them there.
TEST_F(CliWatch, WatchesTheFilesInTheFolderThatDirNames) {
  fs::create_directory(folder_ / "edits");
  ASSERT_EQ(Cli("export --dir edits CH.PAC 1"), 0);
  CliProcess watch({"-C", folder_.string(), "watch", "--dir", "edits", "CH.PAC", "1"});
  EXPECT_EQ(watch.NextLine(), "Watching 1 file in " + fs::canonical(folder_ / "edits").string() + "; Ctrl+C stops");
  const fs::path file = folder_ / "edits" / Name(0);
  ByteArray bytes = ReadFile(file);
  bytes.back() ^= 0xFF;
  WriteFile(folder_ / "edits" / "saving.tmp", bytes);
  fs::rename(folder_ / "edits" / "saving.tmp", file);
  EXPECT_EQ(watch.NextLine(), Written(Name(0), 1));
  EXPECT_NE(Archive(), built_.bytes);
}

// With --every-copy one save goes into the row and each of its copies as one
// command, which one undo takes back.
TEST_F(CliWatch, EveryCopyWritesTheSavedFileIntoEachCopyAsOneCommand) {
  const fixture::BuiltArchive copies = fixture::Build(fixture::CopiesFixture(fixture::Layout::kCh));
  WriteFile(folder_ / "CH.PAC", copies.bytes);
  ASSERT_EQ(Cli("export CH.PAC 0_face 9_face"), 0);
  const fs::path face = folder_ / "0_face.bmp";
  CliProcess watch({"-C", folder_.string(), "watch", "--every-copy", "CH.PAC", "0_face"});
  EXPECT_EQ(watch.NextLine(), "Watching 1 file in " + fs::canonical(folder_).string() + "; Ctrl+C stops");
  ByteArray edited = ReadFile(face);
  edited.back() ^= 0x5A;
  WriteFile(face, edited);
  EXPECT_EQ(watch.NextLine(), "0_face.bmp written into CH.PAC and 1 copy (undo journal: 1 command)");
  watch.Stop(SIGTERM);

  // The copy holds the saved picture as its row does.
  const ByteArray before = ReadFile(folder_ / "9_face.bmp");
  ASSERT_EQ(Cli("export CH.PAC 0_face 9_face"), 0);
  EXPECT_EQ(ReadFile(folder_ / "9_face.bmp"), ReadFile(face));
  EXPECT_NE(ReadFile(folder_ / "9_face.bmp"), before);
  EXPECT_EQ(Cli("undo CH.PAC"), 0);
  EXPECT_EQ(Archive(), copies.bytes);
  EXPECT_EQ(Cli("undo CH.PAC"), 1);
}

}  // namespace
}  // namespace pluckor
