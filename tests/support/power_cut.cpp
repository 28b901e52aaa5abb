/*
 * Models what a disk may hold after a power cut while the real system calls go on underneath. Open
 * ties a handle to a followed path, WriteAt and Truncate queue each change that succeeded, and a
 * successful sync moves the queued changes of its file into the durable copy. When a sync throws
 * PowerCut the queue stays as it was, so a test can ask Disk for one possible outcome and put it
 * in the real files with WriteDisk.
 */
#include "tests/support/power_cut.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/files.h"

namespace pluckor::test_support {
namespace {

// Absent and empty are different answers: no file gives nullopt, an empty one gives an empty
// array.
std::optional<ByteArray> Present(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  return ReadFile(path);
}

void Apply(ByteArray& bytes, const PowerCutSystemCalls::Pending& change, std::int64_t length) {
  // A truncation ignores `length`, so it is applied in full even as the torn last change.
  if (change.truncation) {
    bytes.resize(static_cast<std::size_t>(change.offset));
    return;
  }
  const auto end = static_cast<std::size_t>(change.offset + length);
  // A write past the end leaves a gap of zeros: 3 bytes at offset 6 of a 4-byte file make it 9
  // long, with bytes 4 and 5 zero.
  if (bytes.size() < end) bytes.resize(end, 0);
  std::copy_n(change.bytes.begin(), length, bytes.begin() + change.offset);
}

}  // namespace

PowerCutSystemCalls::PowerCutSystemCalls(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) durable_[path] = Present(path);
  // Installed last, once the starting bytes of the files are held. As the last member it is also
  // the first destroyed, before the maps and the lock.
  installed_.emplace(*this);
}

PowerCutSystemCalls::~PowerCutSystemCalls() = default;

std::string PowerCutSystemCalls::Followed(FileHandle file) {
  const std::lock_guard<std::recursive_mutex> hold(lock_);
  const auto found = handles_.find(file);
  return found == handles_.end() ? std::string() : found->second;
}

FileHandle PowerCutSystemCalls::Open(const std::string& path, OpenMode mode) {
  const FileHandle file = SystemCalls::Open(path, mode);
  const std::lock_guard<std::recursive_mutex> hold(lock_);
  if (file != kNoFile && durable_.contains(path)) {
    handles_[file] = path;
    // A file created now holds nothing durable until its first sync.
    if (!durable_[path]) durable_[path] = ByteArray();
  }
  return file;
}

std::int64_t PowerCutSystemCalls::WriteAt(FileHandle file, const void* data, std::size_t length,
                                          std::int64_t offset) {
  const std::int64_t written = SystemCalls::WriteAt(file, data, length, offset);
  const std::string path = Followed(file);
  if (written > 0 && !path.empty()) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // Only the bytes the system took are queued: a write of 16 that returns 10 queues 10.
    pending_.push_back({path, offset, ByteArray(bytes, bytes + written), false});
  }
  return written;
}

int PowerCutSystemCalls::Truncate(FileHandle file, std::int64_t length) {
  const int result = SystemCalls::Truncate(file, length);
  const std::string path = Followed(file);
  if (result == 0 && !path.empty()) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    pending_.push_back({path, length, {}, true});
  }
  return result;
}

int PowerCutSystemCalls::SyncOf(FileHandle file, bool dataOnly) {
  {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // Checked before counting: with `cutAt` 0 the first sync throws, `syncs` stays 0 and nothing
    // becomes durable.
    if (cutAt && syncs == *cutAt) throw PowerCut{};
    ++syncs;
  }
  const int result = dataOnly ? SystemCalls::SyncData(file) : SystemCalls::Sync(file);
  const std::string path = Followed(file);
  // A failed sync makes nothing durable and leaves the changes of its file pending.
  if (result != 0 || path.empty()) return result;
  const std::lock_guard<std::recursive_mutex> hold(lock_);
  ByteArray& bytes = *durable_[path];
  std::vector<Pending> left;
  for (Pending& change : pending_) {
    if (change.path != path) {
      left.push_back(std::move(change));
      continue;
    }
    Apply(bytes, change, static_cast<std::int64_t>(change.bytes.size()));
  }
  pending_ = std::move(left);
  return result;
}

int PowerCutSystemCalls::Sync(FileHandle file) { return SyncOf(file, false); }
int PowerCutSystemCalls::SyncData(FileHandle file) { return SyncOf(file, true); }

int PowerCutSystemCalls::Remove(const std::string& path) {
  const int result = SystemCalls::Remove(path);
  const std::lock_guard<std::recursive_mutex> hold(lock_);
  if (result == 0 && durable_.contains(path)) {
    // Taken as durable at once: the folder's sync follows straight after.
    durable_[path].reset();
    std::erase_if(pending_, [&](const Pending& change) { return change.path == path; });
  }
  return result;
}

// `kept` needs an entry for each pending change, in the order of pending().
std::map<std::string, std::optional<ByteArray>> PowerCutSystemCalls::Disk(const std::vector<bool>& kept,
                                                                          std::optional<std::int64_t> tornTo) const {
  std::map<std::string, std::optional<ByteArray>> disk = durable_;
  std::size_t last = pending_.size();
  for (std::size_t k = 0; k < pending_.size(); ++k) {
    if (kept[k]) last = k;
  }
  for (std::size_t k = 0; k < pending_.size(); ++k) {
    if (!kept[k]) continue;
    const Pending& change = pending_[k];
    std::optional<ByteArray>& file = disk[change.path];
    if (!file) file = ByteArray();
    const auto whole = static_cast<std::int64_t>(change.bytes.size());
    // With `tornTo` 5, a last kept write of 8 bytes lands as its first 5; a `tornTo` above 8
    // changes nothing.
    Apply(*file, change, k == last && tornTo ? std::min(*tornTo, whole) : whole);
  }
  return disk;
}

void WriteDisk(const std::map<std::string, std::optional<ByteArray>>& disk) {
  for (const auto& [path, bytes] : disk) {
    if (!bytes) {
      std::filesystem::remove(path);
      continue;
    }
    // An absent file differs from an empty one here, so a file due to be empty is still created.
    if (Present(path) != bytes) WriteFile(path, *bytes);
  }
}

}  // namespace pluckor::test_support
