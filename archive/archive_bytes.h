#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/byte_array.h"
#include "archive/failure.h"
#include "archive/file_identity.h"

namespace pluckor {

// The archive that the last scan listed, kept open so that the preview and
// the export read a record when they need it instead of holding a copy of
// the whole file. Every read first checks that the name still leads to the
// same, unchanged file, so nothing is ever read from an archive that another
// program replaced or cut; the tool's own in-place writes update `identity`.
class ArchiveBytes {
 public:
  ArchiveBytes() = default;

  // Opens `name` for reading, refusing anything but a regular file, and
  // remembers which file it is. Throws FailureError naming the file.
  static ArchiveBytes Open(const std::string& name);

  std::string name;       // the name the scan was given
  FileIdentity identity;  // the file as it was opened, or as the tool last wrote it

  bool isOpen() const { return file_ != nullptr; }
  std::int64_t size() const { return identity.size; }

  // The `length` bytes at `offset`, which must lie inside the file. Throws
  // FailureError when the archive changed on disk since it was opened, or
  // ends before the range does.
  ByteArray Read(std::int64_t offset, std::int64_t length) const;
  // The same into `out`, without the identity check: for the scan, which
  // reads the file it has just opened.
  void ReadInto(std::int64_t offset, std::int64_t length, std::uint8_t* out) const;

  // Reads the range front to back in large reads when some of it is not in
  // memory yet, so that the scattered reads that follow find it there. The
  // system's own read-ahead cannot do that for them: one request reads at
  // most the disk's read-ahead size, and pages already read at scattered
  // places stop it from ramping up. Costs a few probes when the range is in
  // memory already.
  void ReadAheadIfCold(std::int64_t offset, std::int64_t length) const;

  // Throws the "changed on disk" failure unless `name` still leads to the
  // file described by `identity`.
  void RequireUnchanged() const;

 private:
  void RequireInside(std::int64_t offset, std::int64_t length) const;
  void ReadThrough(std::int64_t offset, std::int64_t length) const;

  class OpenFile;
  std::shared_ptr<const OpenFile> file_;
  // Where the file was opened, so that a later change of the working folder
  // does not make another file of the same name look like it.
  std::string absolutePath_;
};

// "CH.PAC changed on disk since it was listed", of kind kChangedOnDisk
FailureError ChangedOnDisk(const std::string& name);

}  // namespace pluckor
