// file_access::WriteNew: a reader, a crash or a full disk never sees half a
// file. A new name gets an unnamed file in its folder, where the system has
// them, named once complete; a file that is replaced gets a temporary file beside it,
// renamed over it. A symbolic link in the name's place is replaced, never
// followed. Every call names the file relative to its folder, opened once.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <utility>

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

// A file to write: its name in its folder, and its path for messages.
struct Target {
  const FolderHandle& folder;
  const std::string& name;
  const std::string& path;
};

// What stands under the target's name, if anything, and the bytes of a
// regular file there of at most the size asked for.
struct Found {
  std::optional<FileStatus> status;
  std::optional<std::span<const std::uint8_t>> bytes;
};

// Looks at the target's name with as few calls as a file that stays needs:
// it is opened without following a link and described through its
// descriptor, then read. Export compares thousands of files in a row, so
// each thread reuses one buffer, which its next call overwrites. What cannot
// be opened (a link, a socket, a file this user may not read) is described
// by its name instead.
Found Look(const Target& target, std::int64_t largest) {
  Found found;
  const OwnedFile file(System().OpenIn(target.folder, target.name, {.noFollow = true}));
  FileStatus status;
  if (!file.IsOpen() || System().Status(file.get(), &status) != 0) {
    // A link is refused by the open, not missing: only a free name is.
    if (errno != ENOENT && System().StatusIn(target.folder, target.name, &status) == 0) found.status = status;
    return found;
  }
  found.status = status;
  if (status.kind != FileKind::kRegular || status.identity.size > largest) return found;
  thread_local ByteArray held;
  held.resize(static_cast<std::size_t>(status.identity.size));
  try {
    ReadAt(target.path, file.get(), held.data(), static_cast<std::int64_t>(held.size()), 0);
  } catch (const FailureError&) {
    return found;  // whatever stands in the way, writing anew settles it
  }
  found.bytes = std::span<const std::uint8_t>(held);
  return found;
}

std::string RandomSuffix() {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixLetters.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kSuffixLetters[pick(random)];
  return suffix;
}

// A new file beside the target, made by this call alone: `exclusive` refuses
// a name that exists, `noFollow` a link planted under it. Its mode is that of
// the file it replaces, or 0666 less the umask, as for any new file.
struct TemporaryFile {
  std::string name;
  OwnedFile file;
};

TemporaryFile CreateBeside(const Target& target, const FileStatus* replaced) {
  for (int attempt = 0;; ++attempt) {
    std::string name = target.name + std::string(kTemporaryMark) + RandomSuffix();
    OwnedFile file(
        System().OpenIn(target.folder, name, {.write = true, .create = true, .exclusive = true, .noFollow = true}));
    if (file.IsOpen()) {
      // The replacement keeps the permissions of the file it replaces.
      if (replaced) System().SetPermissions(file.get(), replaced->permissions);
      return {std::move(name), std::move(file)};
    }
    if (errno != EEXIST || attempt == 100) FailWithErrno(target.path, "cannot create a file beside it");
  }
}

void ReplaceThroughTemporary(const Target& target, const ByteArray& data, const FileStatus* replaced) {
  TemporaryFile temporary = CreateBeside(target, replaced);
  try {
    WriteAll(target.path, temporary.file.get(), data);
    temporary.file.Close(target.path);
    if (System().ReplaceIn(target.folder, temporary.name, target.name) != 0) {
      FailWithErrno(target.path, "cannot replace it");
    }
  } catch (const FailureError&) {
    System().RemoveIn(target.folder, temporary.name);
    throw;
  }
}

enum class Linked { kYes, kUnsupported, kNameTaken };

// Writes an unnamed file in the target's folder and gives it the name once
// it is complete; nothing is ever visible under the name before that, and a
// failure leaves nothing behind. kUnsupported where the file system or the
// system has no unnamed files, kNameTaken when another program took the
// name meanwhile.
Linked LinkUnnamedFile(const Target& target, const ByteArray& data) {
  OwnedFile unnamed(System().OpenUnnamedIn(target.folder));
  if (!unnamed.IsOpen()) {
    if (errno == EOPNOTSUPP) return Linked::kUnsupported;
    FailWithErrno(target.path, "cannot create it");
  }
  WriteAll(target.path, unnamed.get(), data);
  if (System().LinkUnnamedIn(unnamed.get(), target.folder, target.name) != 0) {
    if (errno == EEXIST) return Linked::kNameTaken;
    if (errno == EOPNOTSUPP) return Linked::kUnsupported;
    FailWithErrno(target.path, "cannot create it");
  }
  unnamed.Close(target.path);
  return Linked::kYes;
}

// The reason a failure gives, with what became of the file.
FailureError WithOutcome(const FailureError& error, bool existed) {
  const Failure& failure = error.failure();
  return FailureError({failure.file, failure.position,
                       failure.reason + (existed ? "; the file was left as it was" : "; no file was written")});
}

// Refuses anything but a regular file or a link under the target's name.
void RequireReplaceable(const Target& target, const std::optional<FileStatus>& found) {
  if (found && found->kind != FileKind::kRegular && found->kind != FileKind::kSymbolicLink) {
    throw FailureError({target.path, std::nullopt, NotRegularReason(found->kind) + "; nothing was written"});
  }
}

WriteResult WriteUnlessHeld(const Target& target, const HeldTest& holds, std::int64_t largestHeld,
                            const std::function<const ByteArray&()>& make) {
  const Found found = Look(target, largestHeld);
  RequireReplaceable(target, found.status);
  if (found.bytes && holds(*found.bytes)) return WriteResult::kUnchanged;
  const bool existed = found.status.has_value();
  const bool replacesFile = existed && found.status->kind == FileKind::kRegular;
  // A file its owner made read-only stays as it is, as it would if it were
  // opened for writing.
  if (replacesFile && System().CheckWritableIn(target.folder, target.name) != 0) {
    FailWithErrno(target.path, "cannot write");
  }
  const ByteArray& data = make();
  try {
    if (existed || LinkUnnamedFile(target, data) != Linked::kYes) {
      ReplaceThroughTemporary(target, data, replacesFile ? &*found.status : nullptr);
    }
  } catch (const FailureError& error) {
    throw WithOutcome(error, existed);
  }
  return WriteResult::kWritten;
}

HeldTest HoldsExactly(const ByteArray& data) {
  return [&data](std::span<const std::uint8_t> held) { return std::ranges::equal(held, data); };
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

// The folder of `path` and the file's name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::filesystem::path native = NativePath(path);
  return {Utf8Path(native.parent_path()), Utf8Path(native.filename())};
}

}  // namespace

WriteBytesCall SetWriteBytesCall(WriteBytesCall call) { return writeBytes.exchange(call ? call : &SystemWrite); }

WriteFolder::WriteFolder(std::string path, const std::string& file, const std::string& what)
    : path_(std::move(path)) {
  const std::string folder = path_.empty() ? "." : path_;
  if (System().OpenFolder(folder, &folder_) != 0) {
    if (file.empty()) FailWithErrno(folder, "cannot open the folder");
    FailWithErrno(file, what);
  }
}

WriteFolder::~WriteFolder() { System().CloseFolder(folder_); }

std::string WriteFolder::PathOf(const std::string& name) const {
  return path_.empty() ? name : JoinPath(path_, name);
}

WriteResult WriteFolder::WriteNew(const std::string& name, const ByteArray& data) const {
  const std::string path = PathOf(name);
  return WriteUnlessHeld({folder_, name, path}, HoldsExactly(data), static_cast<std::int64_t>(data.size()),
                         [&data]() -> const ByteArray& { return data; });
}

WriteResult WriteFolder::WriteNewUnlessHeld(const std::string& name, const HeldTest& holds, std::int64_t largestHeld,
                                            const std::function<const ByteArray&()>& make) const {
  const std::string path = PathOf(name);
  return WriteUnlessHeld({folder_, name, path}, holds, largestHeld, make);
}

bool WriteFolder::Remove(const std::string& name) const { return System().RemoveIn(folder_, name) == 0; }

WriteResult WriteNew(const std::string& path, const ByteArray& data) {
  const auto [folder, name] = Split(path);
  std::optional<WriteFolder> opened;
  try {
    opened.emplace(folder, path, "cannot create it");
  } catch (const FailureError& error) {
    throw WithOutcome(error, false);
  }
  return WriteUnlessHeld({opened->handle(), name, path}, HoldsExactly(data), static_cast<std::int64_t>(data.size()),
                         [&data]() -> const ByteArray& { return data; });
}

NewFile::NewFile(std::string path) : path_(std::move(path)) {
  auto [folder, name] = Split(path_);
  folder_.emplace(folder, path_, "cannot create a file beside it");
  name_ = std::move(name);
  const Target target{folder_->handle(), name_, path_};
  FileStatus found;
  existed_ = System().StatusIn(target.folder, name_, &found) == 0;
  RequireReplaceable(target, existed_ ? std::optional(found) : std::nullopt);
  const bool replacesFile = existed_ && found.kind == FileKind::kRegular;
  if (replacesFile && System().CheckWritableIn(target.folder, name_) != 0) FailWithErrno(path_, "cannot write");
  // A pack written anew leaves no stale copy of an earlier, interrupted one.
  for (const LeftoverTemporary& leftover : FindLeftoverTemporaries(folder.empty() ? "." : folder)) {
    if (leftover.target == name_) folder_->Remove(leftover.name);  // best effort
  }
  TemporaryFile temporary = CreateBeside(target, replacesFile ? &found : nullptr);
  temporary_ = std::move(temporary.name);
  file_ = std::move(temporary.file);
}

NewFile::~NewFile() {
  if (!file_.IsOpen()) return;  // committed, or its commit removed it
  file_ = OwnedFile();
  folder_->Remove(temporary_);
}

void NewFile::WriteAt(const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  try {
    file_access::WriteAt(path_, file_.get(), data, static_cast<std::int64_t>(size), offset);
  } catch (const FailureError& error) {
    throw WithOutcome(error, existed_);
  }
}

void NewFile::Commit() {
  try {
    file_.Close(path_);
    if (System().ReplaceIn(folder_->handle(), temporary_, name_) != 0) FailWithErrno(path_, "cannot replace it");
  } catch (const FailureError& error) {
    folder_->Remove(temporary_);
    throw WithOutcome(error, existed_);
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
