/*
 * Thin POSIX versions of the console calls, where WriteOut loops until the whole text is written.
 */
#include <unistd.h>

#include <cerrno>

#include "app/console.h"

namespace pluckor::console {

void Prepare() {}

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

bool WriteOut(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    // A signal that interrupts the write before any byte went out only means trying again.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

int ChangeInto(const std::string& folder) { return ::chdir(folder.c_str()); }

}  // namespace pluckor::console
