/*
 * Reads the peak resident memory that the kernel records for a process, and runs this program
 * afresh to get that figure for one session alone. The child's standard output is a pipe; the
 * parent reads it to the end, collects the exit status and then converts the text to a number.
 */
#include "bench/peak_memory.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace pluckor::bench {
namespace {

// Takes the error as an argument because posix_spawn returns its error number, while the other
// calls here set errno.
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
    if (got < 0) Fail("cannot read from the session", errno);
    if (got == 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::int64_t OwnPeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      std::int64_t kibibytes = 0;
      status >> kibibytes;
      // The kernel's kB are 1024 bytes, so 2048 becomes 2,097,152.
      return kibibytes * 1024;
    }
    // Skips the values after a key, so that the next word read is a key again.
    status.ignore(1 << 20, '\n');
  }
  throw std::runtime_error("/proc/self/status has no VmHWM");
}

std::int64_t PeakMemoryOfSession(const std::string& archiveName) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) Fail("cannot make a pipe", errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::string program = "pluckor-bench";
  std::string option = "--commands-once";
  std::string name = archiveName;
  char* argv[] = {program.data(), option.data(), name.data(), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    Fail("cannot start the session", spawned);
  }
  // Reading comes before waiting, since a child blocked on a full pipe would never exit. The end
  // is reached only once no write end is open, hence the parent's own close above.
  const std::string output = ReadAll(pipeEnds[0]);
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail("cannot wait for the session", errno);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) {
    throw std::runtime_error("the session with " + archiveName + " failed");
  }
  return std::stoll(output);
}

}  // namespace pluckor::bench
