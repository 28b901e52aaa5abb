#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/file_identity.h"

namespace pluckor {

// An open file as the system names it: a descriptor on POSIX, a HANDLE on
// Windows. Both systems use -1 for "none".
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class FileKind { kRegular, kDirectory, kSymbolicLink, kFifo, kCharacterDevice, kBlockDevice, kSocket, kOther };

// What the system says about a file: its kind, its identity (device and
// inode, or volume serial and file id; size; modification and change time),
// and its permission bits as POSIX writes them (07777).
struct FileStatus {
  FileKind kind = FileKind::kOther;
  FileIdentity identity;
  std::uint32_t permissions = 0;
};

// How Open opens a file.
struct OpenMode {
  bool write = false;      // for reading and writing; for reading only otherwise
  bool create = false;     // makes the file when the name is free
  bool exclusive = false;  // with `create`: refuses a name that is taken
  bool noFollow = false;   // refuses a symbolic link at the name
};

// A name in a folder, with the kind of what it names (a link is not
// followed).
struct FolderEntry {
  std::string name;
  FileKind kind = FileKind::kOther;
};

// A folder opened once, in which the *In calls below look up names: on
// POSIX a descriptor, so that each call walks only the name and a folder
// renamed meanwhile is still the one written into; on Windows, whose calls
// take whole paths, no handle, and the path does the work. `path` is the
// folder's UTF-8 path as given ("." for the working folder).
struct FolderHandle {
  FileHandle handle = kNoFile;
  std::string path;
};

// The system calls through which the file helpers, the in-place writer and
// the undo journal reach the disk, one implementation per system. Paths are
// UTF-8; each implementation hands them to its system in the system's own
// form. A test installs its own implementation (ScopedSystemCalls) to see
// the calls' order or to make one of them fail. A failure returns -1 (or
// kNoFile) and leaves the reason in errno, in POSIX's terms on every system,
// so that messages read alike everywhere.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  // Opens without blocking on a FIFO or device, and closed in any program
  // the process starts.
  virtual FileHandle Open(const std::string& path, OpenMode mode);
  virtual int Close(FileHandle file);
  virtual int Status(FileHandle file, FileStatus* status);
  // The file at `path`, or the link itself with `followLinks` false.
  virtual int StatusOf(const std::string& path, bool followLinks, FileStatus* status);
  // Positioned transfers, which leave no file position behind them; they
  // may transfer fewer bytes than asked, and return how many.
  virtual std::int64_t ReadAt(FileHandle file, void* out, std::size_t length, std::int64_t offset);
  virtual std::int64_t WriteAt(FileHandle file, const void* data, std::size_t length, std::int64_t offset);
  // Reads only what the system holds in memory: -1 with EAGAIN when the
  // bytes would have to come from the disk, or EOPNOTSUPP where the system
  // cannot tell.
  virtual std::int64_t ReadCachedAt(FileHandle file, void* out, std::size_t length, std::int64_t offset);
  // Makes the file's bytes and its size and times durable.
  virtual int Sync(FileHandle file);
  // Makes the file's bytes and its size durable.
  virtual int SyncData(FileHandle file);
  // Makes the names entering or leaving `folder` durable.
  virtual int SyncFolder(const std::string& folder);
  // Takes an exclusive lock on the whole file, advisory where the system
  // allows, without waiting: EWOULDBLOCK when another holds it. Released
  // when the file is closed.
  virtual int TryLock(FileHandle file);
  virtual int Truncate(FileHandle file, std::int64_t length);
  virtual int Remove(const std::string& path);
  // Gives the file at `from` the name `to` at once, replacing what `to`
  // named, durably where the system can say so.
  virtual int Replace(const std::string& from, const std::string& to);
  // Opens the folder at `path` for the *In calls, and closes it again.
  virtual int OpenFolder(const std::string& path, FolderHandle* folder);
  virtual int CloseFolder(const FolderHandle& folder);
  // Open and StatusOf (the link itself, never followed) of `name` in `folder`.
  virtual FileHandle OpenIn(const FolderHandle& folder, const std::string& name, OpenMode mode);
  virtual int StatusIn(const FolderHandle& folder, const std::string& name, FileStatus* status);
  virtual int RemoveIn(const FolderHandle& folder, const std::string& name);
  // Replace of `from` by `to`, both in `folder`.
  virtual int ReplaceIn(const FolderHandle& folder, const std::string& from, const std::string& to);
  // A new file in `folder` without a name, to be named by LinkUnnamedIn
  // once complete; EOPNOTSUPP where the system or its file system has none.
  virtual FileHandle OpenUnnamedIn(const FolderHandle& folder);
  // EEXIST when the name was taken meanwhile; EOPNOTSUPP where the unnamed
  // file cannot be named after all.
  virtual int LinkUnnamedIn(FileHandle file, const FolderHandle& folder, const std::string& name);
  // Whether this user may write into the file `name` in `folder`: 0 or -1.
  virtual int CheckWritableIn(const FolderHandle& folder, const std::string& name);
  virtual int SetPermissions(FileHandle file, std::uint32_t permissions);
  // The names in `folder` (not "." and ".."), in the order the system gives
  // them.
  virtual int ListFolder(const std::string& folder, std::vector<FolderEntry>* entries);
};

// The implementation in use.
SystemCalls& System();

// Installs `calls` for its lifetime, then puts back the one before.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls* before_;
};

}  // namespace pluckor
