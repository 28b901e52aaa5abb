// pluckor-bench-run: runs a command once, its standard output thrown away,
// and prints the seconds from its start to its end and its peak resident
// memory in bytes. The benchmark starts its children through this small,
// single-threaded program: a child that a large process with threads starts
// directly can inherit that process's peak as its own.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pluckor-bench-run PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[1], &actions, nullptr, argv + 1, environ);
  if (spawned != 0) {
    std::fprintf(stderr, "pluckor-bench-run: cannot start %s: %s\n", argv[1], std::strerror(spawned));
    return 1;
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "pluckor-bench-run: cannot wait for %s: %s\n", argv[1], std::strerror(errno));
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "pluckor-bench-run: %s failed\n", argv[1]);
    return 1;
  }
  std::printf("%.9f %lld\n", seconds, static_cast<long long>(usage.ru_maxrss) * 1024);
  return 0;
}
