#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/file_identity.h"
#include "archive/owned_file.h"
#include "archive/system_calls.h"

// Thin wrappers over the system calls that the commands need. Every file is
// opened without blocking and refused unless it is a regular file (see
// OpenRegularFile), and every failure throws FailureError naming the file and
// the system's reason.
namespace pluckor::file_access {

// Which file `path` names now, and its size and modification time.
FileIdentity IdentityOf(const std::string& path);

// The contents of an existing regular file, read with one open and as few
// reads as the system allows.
ByteArray ReadWhole(const std::string& path);

// The same, but first hands the file's length to `checkLength`, which throws
// to refuse the file before any byte of it is read.
ByteArray ReadWhole(const std::string& path, const std::function<void(std::int64_t length)>& checkLength);

// The first `length` bytes of an existing regular file, or all of it when it
// is shorter; the rest is never read.
ByteArray ReadStart(const std::string& path, std::int64_t length);

enum class WriteResult { kWritten, kUnchanged };

// Gives `path` the contents `data`, all or nothing: a new name gets an
// unnamed file in its folder that is linked under the name once complete
// (where the file system has no unnamed files, a temporary file beside it
// renamed over the name); an existing file, or a symbolic link, is replaced
// by a temporary file renamed over it. A link is replaced, never followed; a
// FIFO, device, socket or directory at `path` is refused by name and nothing
// is written. A failure (a full disk) leaves the old file whole and no new
// one. A regular file that already holds exactly `data` is left untouched.
WriteResult WriteNew(const std::string& path, const ByteArray& data);

// Whether the bytes of an existing file are those it should hold.
using HeldTest = std::function<bool(std::span<const std::uint8_t> held)>;

// A folder that files are written into by name, opened once: each file's
// calls look up its name in the folder alone, not the folder's path again,
// and all of them write into the same folder even if it is renamed
// meanwhile. Its WriteNew is the one above for a name in the folder;
// messages name the file by the folder's path and the name, or the name
// alone in the working folder. WriteNewUnlessHeld makes the bytes only when
// they are needed: an existing regular file of at most `largestHeld` bytes
// is first handed to `holds`, and when that answers true the file is left
// untouched and `make` is never called; otherwise `make` gives the bytes to
// write, which must live until this returns.
class WriteFolder {
 public:
  // The working folder when `path` is empty. Throws FailureError when it
  // cannot be opened: naming `file`, which could not be `what`, when given;
  // the folder, which cannot be opened, otherwise.
  explicit WriteFolder(std::string path, const std::string& file = {}, const std::string& what = {});
  ~WriteFolder();
  WriteFolder(const WriteFolder&) = delete;
  WriteFolder& operator=(const WriteFolder&) = delete;

  std::string PathOf(const std::string& name) const;
  WriteResult WriteNew(const std::string& name, const ByteArray& data) const;
  WriteResult WriteNewUnlessHeld(const std::string& name, const HeldTest& holds, std::int64_t largestHeld,
                                 const std::function<const ByteArray&()>& make) const;
  // Removes the file `name`; false when it could not.
  bool Remove(const std::string& name) const;
  const FolderHandle& handle() const { return folder_; }

 private:
  std::string path_;
  FolderHandle folder_;
};

// A file written piece by piece that appears under `path` whole or not at
// all, as WriteNew's files do: it is written to a temporary file beside the
// name, and Commit renames it over the name. Destroyed without a Commit, it
// leaves nothing behind. The constructor refuses what WriteNew refuses (a
// FIFO, device, socket or folder at `path`, a read-only file) and throws
// FailureError naming `path`.
class NewFile {
 public:
  explicit NewFile(std::string path);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void WriteAt(const std::uint8_t* data, std::size_t size, std::int64_t offset);
  void Commit();

 private:
  std::string path_;
  std::optional<WriteFolder> folder_;
  std::string name_;
  std::string temporary_;
  bool existed_ = false;
  OwnedFile file_;
};

// The temporary files that a WriteNew killed before its rename left in
// `folder`: plain files (not links) named "<target>.tmp-" and six letters or
// digits. Nothing when the folder cannot be read.
struct LeftoverTemporary {
  std::string name;
  std::string target;
};
std::vector<LeftoverTemporary> FindLeftoverTemporaries(const std::string& folder);

// Positioned reads and writes of exactly `length` bytes on an open file,
// going on after a short transfer. A failure names `path` and the position
// where it stopped; the end of the file counts as a failure for a read.
void ReadAt(const std::string& path, FileHandle file, std::uint8_t* out, std::int64_t length, std::int64_t offset);
void WriteAt(const std::string& path, FileHandle file, const std::uint8_t* data, std::int64_t length, std::int64_t offset);

}  // namespace pluckor::file_access
