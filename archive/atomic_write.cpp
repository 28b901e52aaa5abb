// file_access::WriteNew: a reader, a crash or a full disk never sees half a
// file. A new name gets an unnamed file in its folder, where the system has
// them, named once complete; a file that is replaced gets a temporary file beside it,
// renamed over it. A symbolic link in the name's place is replaced, never
// followed.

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
#include "archive/native_path.h"
#include "archive/file_access.h"
#include "archive/regular_file.h"

namespace pluckor::file_access {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 6;

std::int64_t SystemWrite(FileHandle file, const void* data, std::size_t size, std::int64_t offset) {
  return System().WriteAt(file, data, size, offset);
}

std::atomic<WriteBytesCall> writeBytes{&SystemWrite};

void WriteAll(const std::string& path, FileHandle file, const ByteArray& data) {
  const WriteBytesCall write = writeBytes.load(std::memory_order_relaxed);
  const std::uint8_t* next = data.data();
  std::size_t left = data.size();
  std::int64_t offset = 0;
  while (left > 0) {
    const std::int64_t put = write(file, next, left, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) FailWithErrno(path, "cannot write");
    if (put == 0) throw FailureError({path, offset, "cannot write: the system wrote nothing"});
    next += put;
    left -= static_cast<std::size_t>(put);
    offset += put;
  }
}

// The bytes of the regular file `found` describes at `path`, when it is
// still that file and at most `largest` bytes long; nothing otherwise.
// Export compares thousands of files in a row, so this makes no call it can
// spare, and each thread reuses one buffer, which its next call overwrites.
std::optional<std::span<const std::uint8_t>> HeldBytes(const std::string& path, const FileStatus& found,
                                                       std::int64_t largest) {
  if (found.identity.size > largest) return std::nullopt;
  const OwnedFile file(System().Open(path, {.noFollow = true}));
  FileStatus opened;
  if (!file.IsOpen() || System().Status(file.get(), &opened) != 0 || opened.kind != FileKind::kRegular ||
      opened.identity.inode != found.identity.inode || opened.identity.device != found.identity.device ||
      opened.identity.size != found.identity.size) {
    return std::nullopt;  // whatever stands in the way, writing anew settles it
  }
  thread_local ByteArray held;
  held.resize(static_cast<std::size_t>(found.identity.size));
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

// A new file beside `path`, made by this call alone: `exclusive` refuses a
// name that exists, `noFollow` a link planted under it. Its mode is that of the
// file it replaces, or 0666 less the umask, as for any new file.
struct TemporaryFile {
  std::string name;
  OwnedFile file;
};

TemporaryFile CreateBeside(const std::string& path, const FileStatus* replaced) {
  for (int attempt = 0;; ++attempt) {
    std::string name = path + std::string(kTemporaryMark) + RandomSuffix();
    OwnedFile file(System().Open(name, {.write = true, .create = true, .exclusive = true, .noFollow = true}));
    if (file.IsOpen()) {
      // The replacement keeps the permissions of the file it replaces.
      if (replaced) System().SetPermissions(file.get(), replaced->permissions);
      return {std::move(name), std::move(file)};
    }
    if (errno != EEXIST || attempt == 100) FailWithErrno(path, "cannot create a file beside it");
  }
}

void ReplaceThroughTemporary(const std::string& path, const ByteArray& data, const FileStatus* replaced) {
  TemporaryFile temporary = CreateBeside(path, replaced);
  try {
    WriteAll(path, temporary.file.get(), data);
    temporary.file.Close(path);
    if (System().Replace(temporary.name, path) != 0) FailWithErrno(path, "cannot replace it");
  } catch (const FailureError&) {
    System().Remove(temporary.name);
    throw;
  }
}

enum class Linked { kYes, kUnsupported, kNameTaken };

// Writes an unnamed file in the folder of `path` and gives it the name once
// it is complete; nothing is ever visible under the name before that, and a
// failure leaves nothing behind. kUnsupported where the file system or the
// system has no unnamed files, kNameTaken when another program took the
// name meanwhile.
Linked LinkUnnamedFile(const std::string& path, const ByteArray& data) {
  OwnedFile unnamed(System().OpenUnnamed(FolderOf(path)));
  if (!unnamed.IsOpen()) {
    if (errno == EOPNOTSUPP) return Linked::kUnsupported;
    FailWithErrno(path, "cannot create it");
  }
  WriteAll(path, unnamed.get(), data);
  if (System().LinkUnnamed(unnamed.get(), path) != 0) {
    if (errno == EEXIST) return Linked::kNameTaken;
    if (errno == EOPNOTSUPP) return Linked::kUnsupported;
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

// Removes the temporary files that a NewFile of `path` killed before its
// Commit left beside it: a pack written anew thus leaves no stale copy of an
// earlier, interrupted one.
void RemoveLeftoversOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string name = Utf8Path(NativePath(path).filename());
  for (const LeftoverTemporary& leftover : FindLeftoverTemporaries(folder)) {
    if (leftover.target == name) System().Remove(JoinPath(folder, leftover.name));  // best effort
  }
}

}  // namespace

WriteBytesCall SetWriteBytesCall(WriteBytesCall call) { return writeBytes.exchange(call ? call : &SystemWrite); }

WriteResult WriteNewUnlessHeld(const std::string& path, const HeldTest& holds, std::int64_t largestHeld,
                               const std::function<const ByteArray&()>& make) {
  FileStatus found;
  const bool existed = System().StatusOf(path, false, &found) == 0;
  if (existed && found.kind != FileKind::kRegular && found.kind != FileKind::kSymbolicLink) {
    throw FailureError({path, std::nullopt, NotRegularReason(found.kind) + "; nothing was written"});
  }
  const bool replacesFile = existed && found.kind == FileKind::kRegular;
  if (replacesFile) {
    const std::optional<std::span<const std::uint8_t>> held = HeldBytes(path, found, largestHeld);
    if (held && holds(*held)) return WriteResult::kUnchanged;
  }
  // A file its owner made read-only stays as it is, as it would if it were
  // opened for writing.
  if (replacesFile && System().CheckWritable(path) != 0) FailWithErrno(path, "cannot write");
  const ByteArray& data = make();
  try {
    if (existed || LinkUnnamedFile(path, data) != Linked::kYes) {
      ReplaceThroughTemporary(path, data, replacesFile ? &found : nullptr);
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

NewFile::NewFile(std::string path) : path_(std::move(path)) {
  FileStatus found;
  existed_ = System().StatusOf(path_, false, &found) == 0;
  if (existed_ && found.kind != FileKind::kRegular && found.kind != FileKind::kSymbolicLink) {
    throw FailureError({path_, std::nullopt, NotRegularReason(found.kind) + "; nothing was written"});
  }
  const bool replacesFile = existed_ && found.kind == FileKind::kRegular;
  if (replacesFile && System().CheckWritable(path_) != 0) FailWithErrno(path_, "cannot write");
  RemoveLeftoversOf(path_);
  TemporaryFile temporary = CreateBeside(path_, replacesFile ? &found : nullptr);
  temporary_ = std::move(temporary.name);
  file_ = std::move(temporary.file);
}

NewFile::~NewFile() {
  if (!file_.IsOpen()) return;  // committed, or its commit removed it
  file_ = OwnedFile();
  System().Remove(temporary_);
}

void NewFile::WriteAt(const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  try {
    file_access::WriteAt(path_, file_.get(), data, static_cast<std::int64_t>(size), offset);
  } catch (const FailureError& error) {
    const Failure& failure = error.failure();
    throw FailureError({failure.file, failure.position,
                        failure.reason + (existed_ ? "; the file was left as it was" : "; no file was written")});
  }
}

void NewFile::Commit() {
  try {
    file_.Close(path_);
    if (System().Replace(temporary_, path_) != 0) FailWithErrno(path_, "cannot replace it");
  } catch (const FailureError& error) {
    System().Remove(temporary_);
    const Failure& failure = error.failure();
    throw FailureError({failure.file, failure.position,
                        failure.reason + (existed_ ? "; the file was left as it was" : "; no file was written")});
  }
}

std::vector<LeftoverTemporary> FindLeftoverTemporaries(const std::string& folder) {
  std::vector<LeftoverTemporary> found;
  std::vector<FolderEntry> entries;
  if (System().ListFolder(folder, &entries) != 0) return found;
  for (const FolderEntry& entry : entries) {
    const std::optional<std::string_view> target = TemporaryTarget(entry.name);
    // Only a plain file: a link or anything else under such a name is not ours.
    if (!target || entry.kind != FileKind::kRegular) continue;
    found.push_back({entry.name, std::string(*target)});
  }
  return found;
}

}  // namespace pluckor::file_access
