/*
 * Measures how long a running `pluckor-cli watch` takes from a saved picture to its report that
 * the archive was written. One row is exported in this process, then the child watches it while
 * changed copies of the file are renamed over it. The child's output comes through a pipe, and
 * each timed run uses up exactly one line of it, so saves and answers stay in step. The runs
 * change the archive itself, and only its journal and the exported picture are removed at the end.
 */
#include "bench/watch_benchmarks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "archive/file_access.h"
#include "bench/engine_benchmarks.h"
#include "bench/timing.h"
#include "commands/export_command.h"
#include "commands/save_settler.h"
#include "commands/scan_command.h"
#include "texture/file_names.h"

extern char** environ;

namespace pluckor::bench {
namespace {

// pluckor-cli watch on one row, its output read line by line.
class WatchProcess {
 public:
  WatchProcess(const std::string& archiveName, const std::string& row) {
    int ends[2];
    // Both ends close on exec, so the child keeps only the copy that adddup2 makes as its standard
    // output. With the parent's writing end closed after the spawn, a read gives 0 once the child
    // has ended, instead of waiting on.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    std::vector<std::string> words{PLUCKOR_CLI_PATH, "watch", archiveName, row};
    std::vector<char*> argv;
    // argv points into `words`, which must not change until the spawn is done.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    out_ = ends[0];
    if (spawned != 0) throw std::runtime_error("cannot start pluckor-cli watch");
  }
  ~WatchProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(out_);
  }

  std::string NextLine() {
    for (;;) {
      // One read can bring several lines or part of one; what follows the first line break stays
      // for the next call.
      if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      pollfd readable{out_, POLLIN, 0};
      char chunk[4096];
      // Ten seconds without output, or a failed poll, ends the benchmark instead of hanging it.
      // The limit starts anew with each chunk.
      if (::poll(&readable, 1, 10'000) <= 0) throw std::runtime_error("pluckor-cli watch said nothing");
      const ssize_t length = ::read(out_, chunk, sizeof chunk);
      if (length <= 0) throw std::runtime_error("pluckor-cli watch ended");
      buffered_.append(chunk, static_cast<std::size_t>(length));
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace

std::vector<Result> BenchmarkWatch(const std::string& archiveName, int repetitions) {
  PlainTextureList list;
  ArchiveBytes archive;
  Require(ScanArchive(archiveName, list, archive), "the scan");
  ConfirmingMessages messages;
  Require(ExportSelected(list, {1}, archive, messages), "the export");
  const std::string file = RowFileNames(list, ".bmp").For(1);
  ByteArray saved = file_access::ReadWhole(file);
  const std::string temporary = file + ".saving";

  WatchProcess watch(archiveName, "1");
  // Waits until the child has spoken, and takes this line out of the way: the first timed run
  // would otherwise read it as its answer.
  watch.NextLine();  // "Watching 1 file in ..."
  std::uint8_t change = 0;
  const double latency = MeasureMedian(repetitions, {[&] {
                                                       // Each save must differ from the one before. A last
                                                       // byte of 0 becomes 1, 3, 0 and then 4 as `change`
                                                       // counts 1, 2, 3, 4.
                                                       saved.back() ^= ++change;
                                                       file_access::WriteNew(temporary, saved);
                                                     },
                                                     [&] {
                                                       // The new file was written in full during the
                                                       // untimed part. Renaming within one folder replaces
                                                       // the picture in a single step, so the watch never
                                                       // meets a half-written one.
                                                       std::filesystem::rename(temporary, file);
                                                       const std::string line = watch.NextLine();
                                                       if (line.find(" written into ") == std::string::npos) {
                                                         throw std::runtime_error("watch: " + line);
                                                       }
                                                     }});
  std::filesystem::remove(archiveName + ".undo");
  std::filesystem::remove(file);
  // The watch's settling time is added to the goal: a settling time of 100 ms would make it 350
  // ms.
  const auto settle = std::chrono::duration<double, std::milli>(kSettleTime).count();
  return {{"watch: rename to archive written", archiveName, latency, std::nullopt, Goal::Milliseconds(250 + settle)}};
}

}  // namespace pluckor::bench
