#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

#include "archive/byte_array.h"

struct zip;

namespace pluckor {

// A texture pack's zip file, open for reading through libzip. Opening checks
// that every entry has a plain file name, or one inside one folder, none
// twice (folder entries that hold nothing are let be); reading an entry
// checks its length and CRC-32. A zip that holds pack.json only inside one
// folder, as a folder zipped whole does, is read from that folder: every
// entry is named relative to it. Every refusal is a FailureError naming the
// pack.
class PackZipReader {
 public:
  // The zip file at `path`, which has to be a regular file.
  static PackZipReader Open(const std::string& path);

  PackZipReader(PackZipReader&& other) noexcept;
  PackZipReader& operator=(PackZipReader&&) = delete;
  ~PackZipReader();

  const std::string& name() const { return name_; }
  // The name in the zip file of entry `entry`, as the pack names it.
  std::string ZipName(const std::string& entry) const { return root_ + entry; }
  bool Holds(const std::string& entry) const;

  // The whole of entry `entry`, refused when its declared size, or the bytes
  // it really gives, come to more than `mostBytes`: at most `mostBytes` + 1
  // bytes of it are ever decompressed. `what` says in a refusal what the
  // entry is for ("the texture 3_face"). Safe to call from several threads
  // at once: they read one at a time.
  ByteArray ReadEntry(const std::string& entry, std::int64_t mostBytes, const std::string& what) const;
  // The same entry handed to `read` as a stream while it is unpacked, never
  // whole in memory. Whatever `read` throws, an entry that ReadEntry would
  // refuse is refused in its place.
  void ReadEntryAsStream(const std::string& entry, std::int64_t mostBytes, const std::string& what,
                         const std::function<void(std::istream&)>& read) const;

 private:
  class EntryFile;
  PackZipReader(struct zip* archive, std::string name);
  [[noreturn]] void Refuse(const std::string& reason) const;
  // Also finds the folder the pack is in.
  void RequirePlainNames();

  struct zip* zip_;
  std::string name_;
  std::string root_;  // "" or the one folder that holds pack.json, with its "/"
  std::unique_ptr<std::mutex> reading_ = std::make_unique<std::mutex>();  // libzip reads one entry at a time
};

}  // namespace pluckor
