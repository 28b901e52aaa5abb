// The system calls on Windows: positioned ReadFile and WriteFile, a lock
// with LockFileEx, identity from the volume serial and file index, and
// replacement with MoveFileExW. Windows has no unnamed files, so a new file
// is written beside its name and renamed, as a replaced one is. Paths reach
// the system as UTF-16.

#include <windows.h>

#include <cerrno>
#include <algorithm>

#include "archive/native_path.h"
#include "archive/platform/win32_errors.h"
#include "archive/system_calls.h"

namespace pluckor {
namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle FileOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

std::wstring Wide(const std::string& path) { return NativePath(path).wstring(); }

// Windows counts in 100 ns since 1601, POSIX in ns since 1970.
std::int64_t Nanoseconds(std::int64_t ticks) {
  constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
  return (ticks - kTicksFrom1601To1970) * 100;
}

FileKind KindOf(DWORD attributes, DWORD reparseTag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return FileKind::kSymbolicLink;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  return FileKind::kRegular;
}

std::uint32_t PermissionsOf(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666; }

// -1 with errno from the last error.
int Failed() {
  win32::SetErrnoFromLastError();
  return -1;
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// One ReadFile or WriteFile moves at most 4 GiB less a byte; the callers go
// on after a short transfer.
DWORD Chunk(std::size_t length) { return static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30)); }

// The lock covers one byte at the far end of the largest offset. Windows's
// locks are mandatory, so a lock over the file's bytes would refuse the
// program's own reads through its other handles; one past any real byte
// keeps the lock advisory, as flock's is.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

}  // namespace

FileHandle SystemCalls::Open(const std::string& path, OpenMode mode) {
  const DWORD access = GENERIC_READ | (mode.write ? GENERIC_WRITE : 0);
  const DWORD disposition = !mode.create ? OPEN_EXISTING : mode.exclusive ? CREATE_NEW : OPEN_ALWAYS;
  // Shared for deleting too, so that another program's replace of the file
  // (and the program's own) is never refused while it is open.
  const HANDLE handle =
      CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  disposition, FILE_ATTRIBUTE_NORMAL | (mode.noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    win32::SetErrnoFromLastError();
    return kNoFile;
  }
  return FileOf(handle);
}

int SystemCalls::Close(FileHandle file) { return CloseHandle(Handle(file)) ? 0 : Failed(); }

int SystemCalls::Status(FileHandle file, FileStatus* status) {
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_BASIC_INFO times{};
  FILE_STANDARD_INFO standing{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandle(Handle(file), &information) ||
      !GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &times, sizeof times) ||
      !GetFileInformationByHandleEx(Handle(file), FileStandardInfo, &standing, sizeof standing)) {
    return Failed();
  }
  // A removed file that is still open somewhere keeps its name until the
  // last handle closes, but is gone for every purpose of the program.
  if (standing.DeletePending) {
    errno = ENOENT;
    return -1;
  }
  if (!GetFileInformationByHandleEx(Handle(file), FileAttributeTagInfo, &tag, sizeof tag)) tag.ReparseTag = 0;
  switch (GetFileType(Handle(file))) {
    case FILE_TYPE_PIPE: status->kind = FileKind::kFifo; break;
    case FILE_TYPE_CHAR: status->kind = FileKind::kCharacterDevice; break;
    default: status->kind = KindOf(information.dwFileAttributes, tag.ReparseTag); break;
  }
  status->identity = {
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
      static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow),
      Nanoseconds(times.LastWriteTime.QuadPart),
      Nanoseconds(times.ChangeTime.QuadPart),
  };
  status->permissions = PermissionsOf(information.dwFileAttributes);
  return 0;
}

int SystemCalls::StatusOf(const std::string& path, bool followLinks, FileStatus* status) {
  // Reading the attributes alone is refused by no sharing mode, and
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too.
  const HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed();
  const int result = Status(FileOf(handle), status);
  const int reason = errno;
  CloseHandle(handle);
  errno = reason;
  return result;
}

std::int64_t SystemCalls::ReadAt(FileHandle file, void* out, std::size_t length, std::int64_t offset) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!ReadFile(Handle(file), out, Chunk(length), &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return Failed();
  }
  return got;
}

std::int64_t SystemCalls::WriteAt(FileHandle file, const void* data, std::size_t length, std::int64_t offset) {
  OVERLAPPED at = At(offset);
  DWORD put = 0;
  if (!WriteFile(Handle(file), data, Chunk(length), &put, &at)) return Failed();
  return put;
}

std::int64_t SystemCalls::ReadCachedAt(FileHandle, void*, std::size_t, std::int64_t) {
  errno = EOPNOTSUPP;
  return -1;
}

int SystemCalls::Sync(FileHandle file) { return FlushFileBuffers(Handle(file)) ? 0 : Failed(); }
int SystemCalls::SyncData(FileHandle file) { return FlushFileBuffers(Handle(file)) ? 0 : Failed(); }

// NTFS writes a folder's names through its own journal, and each rename is
// written through (Replace); a folder cannot be flushed like a file.
int SystemCalls::SyncFolder(const std::string&) { return 0; }

int SystemCalls::TryLock(FileHandle file) {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(Handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
  // Another handle holds it, in this program or another.
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return Failed();
}

int SystemCalls::Truncate(FileHandle file, std::int64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end) ? 0 : Failed();
}

int SystemCalls::Remove(const std::string& path) { return DeleteFileW(Wide(path).c_str()) ? 0 : Failed(); }

int SystemCalls::Replace(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : Failed();
}

// Windows names files by their paths: the folder keeps its own, checked
// once, and each call joins it to the name.
int SystemCalls::OpenFolder(const std::string& path, FolderHandle* folder) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = ENOTDIR;
    return -1;
  }
  *folder = {kNoFile, path};
  return 0;
}

int SystemCalls::CloseFolder(const FolderHandle&) { return 0; }

FileHandle SystemCalls::OpenIn(const FolderHandle& folder, const std::string& name, OpenMode mode) {
  return Open(JoinPath(folder.path, name), mode);
}

int SystemCalls::StatusIn(const FolderHandle& folder, const std::string& name, FileStatus* status) {
  return StatusOf(JoinPath(folder.path, name), false, status);
}

int SystemCalls::RemoveIn(const FolderHandle& folder, const std::string& name) {
  return Remove(JoinPath(folder.path, name));
}

int SystemCalls::ReplaceIn(const FolderHandle& folder, const std::string& from, const std::string& to) {
  return Replace(JoinPath(folder.path, from), JoinPath(folder.path, to));
}

FileHandle SystemCalls::OpenUnnamedIn(const FolderHandle&) {
  errno = EOPNOTSUPP;
  return kNoFile;
}

int SystemCalls::LinkUnnamedIn(FileHandle, const FolderHandle&, const std::string&) {
  errno = EOPNOTSUPP;
  return -1;
}

int SystemCalls::CheckWritableIn(const FolderHandle& folder, const std::string& name) {
  const DWORD attributes = GetFileAttributesW(Wide(JoinPath(folder.path, name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed();
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

// A replaced file was writable (CheckWritable), and Windows keeps no other
// bits that a new file would lack.
int SystemCalls::SetPermissions(FileHandle, std::uint32_t) { return 0; }

int SystemCalls::ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) {
  WIN32_FIND_DATAW found{};
  const HANDLE listing = FindFirstFileExW((NativePath(folder) / L"*").c_str(), FindExInfoBasic, &found,
                                          FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : Failed();
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries->push_back({Utf8Path(std::filesystem::path(name)), KindOf(found.dwFileAttributes, found.dwReserved0)});
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
  return 0;
}

}  // namespace pluckor
