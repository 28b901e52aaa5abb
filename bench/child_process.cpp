/*
 * Starts other programs and collects their exit status and standard output through a pipe. Run
 * does this for both public ways: OutputOf returns the text as it is, while RunChild puts
 * pluckor-bench-run in front and parses seconds and peak bytes from what it prints. The Measure
 * functions pass this same executable to RunChild, so the caller must already be in the archive's
 * folder.
 */
#include "bench/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pluckor::bench {
namespace {

// Takes the error as an argument because posix_spawn returns its error instead of setting errno.
[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// Everything the child writes to its standard output, up to its end.
std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read from pluckor-bench-run", errno);
    if (got == 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

// Starts `words` with its standard output into a pipe, waits for it and
// gives its exit status and what it wrote.
std::string Run(std::vector<std::string> words, int& status) {
  std::vector<char*> argv;
  // These pointers lead into `words`, which must stay unchanged until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) Fail("cannot make a pipe", errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    Fail("cannot start " + words[0], spawned);
  }
  // Read before waiting: a child that fills the pipe would block and never exit. The end comes
  // only when all write ends are closed, hence the parent's close above.
  std::string output = ReadAll(pipeEnds[0]);
  ::close(pipeEnds[0]);
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail("cannot wait for " + words[0], errno);
  }
  return output;
}

}  // namespace

ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{PLUCKOR_BENCH_RUN_PATH, program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  int status = 0;
  const std::string output = Run(std::move(words), status);
  ChildRun run{};
  std::istringstream figures(output);
  // A normal exit is not enough: output without two readable numbers counts as a failure too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(figures >> run.seconds >> run.peakBytes)) {
    throw std::runtime_error(program + " failed");
  }
  return run;
}

std::string OutputOf(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  int status = 0;
  std::string output = Run(std::move(words), status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " failed");
  return output;
}

ChildRun MeasureSession(const std::string& archiveName) {
  // Resolved here, in the parent: within pluckor-bench-run the same link would name that program.
  return RunChild(std::filesystem::read_symlink("/proc/self/exe").string(), {"--commands-once", archiveName});
}

ChildRun MeasureGallerySession(const std::string& archiveName) {
  return RunChild(std::filesystem::read_symlink("/proc/self/exe").string(), {"--gallery-once", archiveName});
}

}  // namespace pluckor::bench
