#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/system_calls.h"

namespace pluckor::test_support {

// Stands for a power cut: thrown out of the sync it cuts.
struct PowerCut {};

// Installed for its lifetime in place of the real system calls, which it
// still makes: it keeps, for each file it was asked to follow, the bytes
// that the last sync made durable and the writes and truncations made since.
// The sync numbered `cutAt` (from 0, counting every Sync and SyncData of any
// file) throws PowerCut instead of running; `syncs` counts them. After a
// cut, Disk gives the followed files as the disk may hold them: what was
// durable, with any subset of the writes not yet synced.
class PowerCutSystemCalls : public SystemCalls {
 public:
  // A write or truncation not yet made durable.
  struct Pending {
    std::string path;
    std::int64_t offset = 0;  // a truncation's length
    ByteArray bytes;
    bool truncation = false;
  };

  // Follows the files at `paths`, as they are now, or absent.
  explicit PowerCutSystemCalls(const std::vector<std::string>& paths);
  ~PowerCutSystemCalls() override;

  std::optional<int> cutAt;
  int syncs = 0;

  const std::vector<Pending>& pending() const { return pending_; }
  // The followed files with the pending writes that `kept` says survived,
  // in order; `tornTo`, when given, keeps only that many bytes of the last
  // one kept. A file never created is absent.
  std::map<std::string, std::optional<ByteArray>> Disk(const std::vector<bool>& kept,
                                                        std::optional<std::int64_t> tornTo = std::nullopt) const;

  FileHandle Open(const std::string& path, OpenMode mode) override;
  std::int64_t WriteAt(FileHandle file, const void* data, std::size_t length, std::int64_t offset) override;
  int Truncate(FileHandle file, std::int64_t length) override;
  int Sync(FileHandle file) override;
  int SyncData(FileHandle file) override;
  int Remove(const std::string& path) override;

 private:
  std::string Followed(FileHandle file);
  int SyncOf(FileHandle file, bool dataOnly);

  std::recursive_mutex lock_;
  std::map<FileHandle, std::string> handles_;
  std::map<std::string, std::optional<ByteArray>> durable_;
  std::vector<Pending> pending_;
  std::optional<ScopedSystemCalls> installed_;
};

// Writes `disk` into the working folder: each file whole, or removed when
// absent; a file that already holds its bytes is left untouched, so that
// its times stay as the command left them.
void WriteDisk(const std::map<std::string, std::optional<ByteArray>>& disk);

}  // namespace pluckor::test_support
