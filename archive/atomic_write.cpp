// file_access::WriteNew: new files are written beside their name and renamed
// over it, so a reader, a crash or a full disk never sees half a file, and a
// symbolic link in the name's place is replaced instead of followed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/regular_file.h"

namespace pluckor::file_access {
namespace {

// Whether `path` is a regular file, not a link, whose bytes are `data`.
bool HoldsExactly(const std::string& path, const ByteArray& data) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size != static_cast<std::int64_t>(data.size())) return false;
  try {
    const RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW, "cannot open");
    if (file.identity.inode != info.st_ino || file.identity.size != info.st_size) return false;
    ByteArray held(data.size());
    ReadAt(path, file.descriptor.get(), held.data(), static_cast<std::int64_t>(held.size()), 0);
    return held == data;
  } catch (const FailureError&) {
    return false;  // whatever stands in the way, writing anew settles it
  }
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(random)];
  return suffix;
}

// A new file beside `path`, made by this call alone: O_EXCL refuses a name
// that exists, O_NOFOLLOW a link planted under it. Its mode is that of the
// file it replaces, or 0666 less the umask, as for any new file.
struct TemporaryFile {
  std::string name;
  FileDescriptor descriptor;
};

TemporaryFile CreateBeside(const std::string& path, const struct stat* replaced) {
  for (int attempt = 0;; ++attempt) {
    std::string name = path + ".tmp-" + RandomSuffix();
    FileDescriptor descriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (descriptor.get() >= 0) {
      // The replacement keeps the permissions of the file it replaces.
      if (replaced) ::fchmod(descriptor.get(), replaced->st_mode & 07777);
      return {std::move(name), std::move(descriptor)};
    }
    if (errno != EEXIST || attempt == 100) FailWithErrno(path, "cannot create a file beside it");
  }
}

}  // namespace

WriteResult WriteNew(const std::string& path, const ByteArray& data) {
  if (HoldsExactly(path, data)) return WriteResult::kUnchanged;
  struct stat info {};
  const bool existed = ::lstat(path.c_str(), &info) == 0;
  const bool replacesFile = existed && S_ISREG(info.st_mode);
  // A file its owner made read-only stays as it is, as it would if it were
  // opened for writing.
  if (replacesFile && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    FailWithErrno(path, "cannot write");
  }
  TemporaryFile temporary = CreateBeside(path, replacesFile ? &info : nullptr);
  try {
    WriteAt(path, temporary.descriptor.get(), data.data(), static_cast<std::int64_t>(data.size()), 0);
    temporary.descriptor.Close(path);
    if (::rename(temporary.name.c_str(), path.c_str()) != 0) FailWithErrno(path, "cannot replace it");
  } catch (const FailureError& error) {
    ::unlink(temporary.name.c_str());
    const Failure& failure = error.failure();
    throw FailureError({failure.file, failure.position,
                        failure.reason + (existed ? "; the file was left as it was" : "; no file was written")});
  }
  return WriteResult::kWritten;
}

}  // namespace pluckor::file_access
