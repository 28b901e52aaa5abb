// file_access::WriteNew: a reader, a crash or a full disk never sees half a
// file. A new name gets an unnamed file (O_TMPFILE) in its folder, linked in
// once complete; a file that is replaced gets a temporary file beside it,
// renamed over it. A symbolic link in the name's place is replaced, never
// followed.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string_view>

#include "archive/atomic_write_seam.h"
#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/regular_file.h"

namespace pluckor::file_access {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 6;

std::atomic<WriteBytesCall> writeBytes{&::pwrite};

void WriteAll(const std::string& path, int fd, const ByteArray& data) {
  const WriteBytesCall write = writeBytes.load(std::memory_order_relaxed);
  const std::uint8_t* next = data.data();
  std::size_t left = data.size();
  std::int64_t offset = 0;
  while (left > 0) {
    const ssize_t put = write(fd, next, left, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) FailWithErrno(path, "cannot write");
    if (put == 0) throw FailureError({path, offset, "cannot write: the system wrote nothing"});
    next += put;
    left -= static_cast<std::size_t>(put);
    offset += put;
  }
}

// The bytes of the regular file `info` describes at `path`, when it is still
// that file and at most `largest` bytes long; nothing otherwise. Export
// compares thousands of files in a row, so this makes no call it can spare:
// the descriptor stays non-blocking (reads of a regular file never block),
// and each thread reuses one buffer, which the next call overwrites.
std::optional<std::span<const std::uint8_t>> HeldBytes(const std::string& path, const struct stat& info,
                                                       std::int64_t largest) {
  if (info.st_size > largest) return std::nullopt;
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_ino != info.st_ino || opened.st_dev != info.st_dev || opened.st_size != info.st_size) {
    return std::nullopt;  // whatever stands in the way, writing anew settles it
  }
  thread_local ByteArray held;
  held.resize(static_cast<std::size_t>(info.st_size));
  try {
    ReadAt(path, file.get(), held.data(), static_cast<std::int64_t>(held.size()), 0);
  } catch (const FailureError&) {
    return std::nullopt;
  }
  return std::span<const std::uint8_t>(held);
}

std::string RandomSuffix() {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixLetters.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kSuffixLetters[pick(random)];
  return suffix;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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
    std::string name = path + std::string(kTemporaryMark) + RandomSuffix();
    FileDescriptor descriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (descriptor.get() >= 0) {
      // The replacement keeps the permissions of the file it replaces.
      if (replaced) ::fchmod(descriptor.get(), replaced->st_mode & 07777);
      return {std::move(name), std::move(descriptor)};
    }
    if (errno != EEXIST || attempt == 100) FailWithErrno(path, "cannot create a file beside it");
  }
}

void ReplaceThroughTemporary(const std::string& path, const ByteArray& data, const struct stat* replaced) {
  TemporaryFile temporary = CreateBeside(path, replaced);
  try {
    WriteAll(path, temporary.descriptor.get(), data);
    temporary.descriptor.Close(path);
    if (::rename(temporary.name.c_str(), path.c_str()) != 0) FailWithErrno(path, "cannot replace it");
  } catch (const FailureError&) {
    ::unlink(temporary.name.c_str());
    throw;
  }
}

enum class Linked { kYes, kUnsupported, kNameTaken };

// Writes an unnamed file in the folder of `path` and gives it the name once
// it is complete; nothing is ever visible under the name before that, and a
// failure leaves nothing behind. kUnsupported where the file system or the
// system has no unnamed files (or no /proc to name them through),
// kNameTaken when another program took the name meanwhile.
Linked LinkUnnamedFile(const std::string& path, const ByteArray& data) {
  FileDescriptor unnamed(::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (unnamed.get() < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return Linked::kUnsupported;
    FailWithErrno(path, "cannot create it");
  }
  WriteAll(path, unnamed.get(), data);
  // linkat with AT_EMPTY_PATH needs a privilege that users lack; the
  // descriptor's name under /proc needs none.
  const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return Linked::kNameTaken;
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return Linked::kUnsupported;
    FailWithErrno(path, "cannot create it");
  }
  unnamed.Close(path);
  return Linked::kYes;
}

// The target name of a temporary file that WriteNew left when it was killed
// (`name` is a target, ".tmp-" and six letters or digits), or nothing.
std::optional<std::string_view> TemporaryTarget(std::string_view name) {
  const std::size_t tail = kTemporaryMark.size() + kSuffixLength;
  if (name.size() <= tail || name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark) {
    return std::nullopt;
  }
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  if (suffix.find_first_not_of(kSuffixLetters) != std::string_view::npos) return std::nullopt;
  return name.substr(0, name.size() - tail);
}

}  // namespace

WriteBytesCall SetWriteBytesCall(WriteBytesCall call) { return writeBytes.exchange(call ? call : &::pwrite); }

WriteResult WriteNewUnlessHeld(const std::string& path, const HeldTest& holds, std::int64_t largestHeld,
                               const std::function<const ByteArray&()>& make) {
  struct stat info {};
  const bool existed = ::lstat(path.c_str(), &info) == 0;
  if (existed && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    throw FailureError({path, std::nullopt, NotRegularReason(info.st_mode) + "; nothing was written"});
  }
  const bool replacesFile = existed && S_ISREG(info.st_mode);
  if (replacesFile) {
    const std::optional<std::span<const std::uint8_t>> held = HeldBytes(path, info, largestHeld);
    if (held && holds(*held)) return WriteResult::kUnchanged;
  }
  // A file its owner made read-only stays as it is, as it would if it were
  // opened for writing.
  if (replacesFile && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    FailWithErrno(path, "cannot write");
  }
  const ByteArray& data = make();
  try {
    if (existed || LinkUnnamedFile(path, data) != Linked::kYes) {
      ReplaceThroughTemporary(path, data, replacesFile ? &info : nullptr);
    }
  } catch (const FailureError& error) {
    const Failure& failure = error.failure();
    throw FailureError({failure.file, failure.position,
                        failure.reason + (existed ? "; the file was left as it was" : "; no file was written")});
  }
  return WriteResult::kWritten;
}

WriteResult WriteNew(const std::string& path, const ByteArray& data) {
  return WriteNewUnlessHeld(
      path, [&data](std::span<const std::uint8_t> held) { return std::ranges::equal(held, data); },
      static_cast<std::int64_t>(data.size()), [&data]() -> const ByteArray& { return data; });
}

std::vector<LeftoverTemporary> FindLeftoverTemporaries(const std::string& folder) {
  std::vector<LeftoverTemporary> found;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::optional<std::string_view> target = TemporaryTarget(entry->d_name);
    if (!target) continue;
    // Only a plain file: a link or anything else under such a name is not ours.
    struct stat info {};
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    found.push_back({entry->d_name, std::string(*target)});
  }
  ::closedir(listing);
  return found;
}

}  // namespace pluckor::file_access
