/*
 * Mounts a size-limited tmpfs and works inside it, so that a test can use up its space, which Fill
 * does with one file. If the mount fails, the working folder stays as it was and the destructor
 * does nothing.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pluckor::test_support {

SmallDisk::SmallDisk(std::int64_t bytes)
    : previous_(std::filesystem::current_path()), path_(std::filesystem::absolute("small-disk")) {
  std::filesystem::create_directory(path_);
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    whyNot_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
  std::filesystem::current_path(path_);
}

SmallDisk::~SmallDisk() {
  if (!mounted_) return;
  std::error_code ignored;
  // Moves out first; MNT_DETACH then takes the mount away even while files on it are open.
  std::filesystem::current_path(previous_, ignored);
  ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill(const std::string& name) const {
  const int fd = ::open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const std::vector<char> block(4096, 'f');
  // Ends when a write returns an error or zero; a failed open skips both loops.
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  // A last partial block uses the final bytes.
  while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace pluckor::test_support
