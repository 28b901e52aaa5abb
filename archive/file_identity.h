#pragma once

#include <cstdint>

namespace pluckor {

// Which file a path named when it was looked at, and its state then. Two
// identities differ when the file was replaced, cut or written since: the
// change time moves with every write and cannot be set back (touch can set
// the modification time back, never the change time).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

}  // namespace pluckor
