// The system calls on POSIX systems (Linux: O_TMPFILE, preadv2 and /proc).

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "archive/system_calls.h"

namespace pluckor {
namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kSymbolicLink;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

// Seconds are widened to 64 bits before the product: 2 s and 5 ns give 2'000'000'005.
std::int64_t Nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

void Describe(const struct stat& info, FileStatus* status) {
  status->kind = KindOf(info.st_mode);
  // Device and inode tell which file it is; the size and the two times tell whether it changed
  // since. The change time also moves when only the permissions do.
  status->identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  // Keeps the access, set-ID and sticky bits and drops the file type: 0100644 becomes 0644.
  status->permissions = info.st_mode & 07777;
}

int Fd(FileHandle file) { return static_cast<int>(file); }

// Closes without letting the close change errno.
void CloseKeepingReason(int fd) {
  const int reason = errno;
  ::close(fd);
  errno = reason;
}

FileKind KindOfEntry(int folder, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG: return FileKind::kRegular;
    case DT_DIR: return FileKind::kDirectory;
    case DT_LNK: return FileKind::kSymbolicLink;
    case DT_FIFO: return FileKind::kFifo;
    case DT_CHR: return FileKind::kCharacterDevice;
    case DT_BLK: return FileKind::kBlockDevice;
    case DT_SOCK: return FileKind::kSocket;
    default: break;
  }
  // Some file systems leave the type unknown, so the entry is then looked up by name, without
  // following a link. One that cannot be looked up, such as one removed meanwhile, counts as
  // kOther.
  struct stat info {};
  return ::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(info.st_mode) : FileKind::kOther;
}

int OpenAt(int folder, const std::string& name, OpenMode mode) {
  // O_NONBLOCK keeps the open of a FIFO that has no writer from waiting forever. O_CLOEXEC keeps
  // the descriptor out of programs started with exec.
  int flags = (mode.write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  if (mode.create) flags |= O_CREAT;
  // Together with O_CREAT this fails with EEXIST when the name is taken, even by a dangling link.
  if (mode.exclusive) flags |= O_EXCL;
  // Refuses a link only as the last part of the name; links among the folders before it are still
  // followed.
  if (mode.noFollow) flags |= O_NOFOLLOW;
  // The mode counts only when a file is created, and the umask narrows it: 0666 under 022 gives
  // 0644.
  return ::openat(folder, name.c_str(), flags, 0666);
}

int StatusAt(int folder, const std::string& name, bool followLinks, FileStatus* status) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return -1;
  Describe(info, status);
  return 0;
}

}  // namespace

// AT_FDCWD resolves a relative path from the working directory, as plain open does.
FileHandle SystemCalls::Open(const std::string& path, OpenMode mode) { return OpenAt(AT_FDCWD, path, mode); }

int SystemCalls::Close(FileHandle file) { return ::close(Fd(file)); }

int SystemCalls::Status(FileHandle file, FileStatus* status) {
  struct stat info {};
  if (::fstat(Fd(file), &info) != 0) return -1;
  Describe(info, status);
  return 0;
}

int SystemCalls::StatusOf(const std::string& path, bool followLinks, FileStatus* status) {
  return StatusAt(AT_FDCWD, path, followLinks, status);
}

// pread leaves the descriptor's own position alone, so reads at different offsets do not disturb
// each other. It may give fewer bytes than asked, and gives 0 at the end of the file.
std::int64_t SystemCalls::ReadAt(FileHandle file, void* out, std::size_t length, std::int64_t offset) {
  return ::pread(Fd(file), out, length, offset);
}

std::int64_t SystemCalls::WriteAt(FileHandle file, const void* data, std::size_t length, std::int64_t offset) {
  return ::pwrite(Fd(file), data, length, offset);
}

std::int64_t SystemCalls::ReadCachedAt(FileHandle file, void* out, std::size_t length, std::int64_t offset) {
  iovec one{out, length};
  // RWF_NOWAIT gives only what is in memory already, perhaps less than `length`, and fails with
  // EAGAIN where the read would have to wait for the disk.
  return ::preadv2(Fd(file), &one, 1, offset, RWF_NOWAIT);
}

int SystemCalls::Sync(FileHandle file) { return ::fsync(Fd(file)); }
// Leaves out metadata such as the modification time, but still writes a changed size, without
// which the data could not be read back.
int SystemCalls::SyncData(FileHandle file) { return ::fdatasync(Fd(file)); }

// Syncing a file does not make its name durable; a name created, renamed or removed is sure to
// outlast a crash only once its folder is synced.
int SystemCalls::SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fsync(fd) != 0) {
    CloseKeepingReason(fd);
    return -1;
  }
  return ::close(fd);
}

// The lock belongs to this open of the file, so a second open conflicts with it even within one
// process. It fails with EWOULDBLOCK instead of waiting, and goes when the last descriptor of this
// open closes.
int SystemCalls::TryLock(FileHandle file) { return ::flock(Fd(file), LOCK_EX | LOCK_NB); }
int SystemCalls::Truncate(FileHandle file, std::int64_t length) { return ::ftruncate(Fd(file), length); }
int SystemCalls::Remove(const std::string& path) { return ::unlink(path.c_str()); }
// The rename is atomic: `to` names either the old file or the new one throughout. Both paths must
// lie on one file system, or it fails with EXDEV.
int SystemCalls::Replace(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

int SystemCalls::OpenFolder(const std::string& path, FolderHandle* folder) {
  // O_PATH needs no right to list the folder, only to enter it, as writing
  // a file by its path does.
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  *folder = {fd, path};
  return 0;
}

int SystemCalls::CloseFolder(const FolderHandle& folder) { return ::close(Fd(folder.handle)); }

FileHandle SystemCalls::OpenIn(const FolderHandle& folder, const std::string& name, OpenMode mode) {
  return OpenAt(Fd(folder.handle), name, mode);
}

int SystemCalls::StatusIn(const FolderHandle& folder, const std::string& name, FileStatus* status) {
  // False: a link is described itself, not what it points to.
  return StatusAt(Fd(folder.handle), name, false, status);
}

int SystemCalls::RemoveIn(const FolderHandle& folder, const std::string& name) {
  // With no flags this removes files and links but refuses a folder.
  return ::unlinkat(Fd(folder.handle), name.c_str(), 0);
}

int SystemCalls::ReplaceIn(const FolderHandle& folder, const std::string& from, const std::string& to) {
  return ::renameat(Fd(folder.handle), from.c_str(), Fd(folder.handle), to.c_str());
}

// The file has no name until LinkUnnamedIn gives it one; if it is closed before that, the system
// discards it.
FileHandle SystemCalls::OpenUnnamedIn(const FolderHandle& folder) {
  const int fd = ::openat(Fd(folder.handle), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // Kernels and file systems without O_TMPFILE say one of these.
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return fd;
}

int SystemCalls::LinkUnnamedIn(FileHandle file, const FolderHandle& folder, const std::string& name) {
  // linkat with AT_EMPTY_PATH needs a privilege that users lack; the
  // descriptor's name under /proc needs none.
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  // AT_SYMLINK_FOLLOW leads from the /proc link to the open file itself. Unlike a rename, this
  // never replaces: a name already taken fails with EEXIST.
  if (::linkat(AT_FDCWD, self.c_str(), Fd(folder.handle), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // ENOENT can come from a missing folder or from a missing /proc; only the second means that the
  // method is unsupported here.
  if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) errno = EOPNOTSUPP;
  return -1;
}

int SystemCalls::CheckWritableIn(const FolderHandle& folder, const std::string& name) {
  // AT_EACCESS asks for the effective user, whose rights an open would use, not the real one.
  return ::faccessat(Fd(folder.handle), name.c_str(), W_OK, AT_EACCESS);
}

int SystemCalls::SetPermissions(FileHandle file, std::uint32_t permissions) {
  // The umask does not narrow these bits, as it does the mode given at creation.
  return ::fchmod(Fd(file), static_cast<mode_t>(permissions));
}

int SystemCalls::ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return -1;
  while (const dirent* entry = ::readdir(listing)) {
    // Copied, because the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries->push_back({name, KindOfEntry(::dirfd(listing), *entry)});
  }
  ::closedir(listing);
  return 0;
}

}  // namespace pluckor
