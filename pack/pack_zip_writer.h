#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "pack/pack_manifest.h"
#include "pack/pack_manifest_text.h"

namespace pluckor {

// The PNG file of the manifest's row `index`, asked for in row order (a row
// may be asked for again before the next); nullptr when the pack is to
// stop. What it gives must stay until a later row is asked for.
using PngOfRow = std::function<const ByteArray*(std::size_t index)>;

// A pack's zip file, written to `path` whole or not at all (as
// file_access::NewFile writes): pack.json first, deflated, then one entry
// per manifest row, named by its `file`, stored (a PNG is compressed
// already). Nothing else. Every entry is dated `made` (seconds since 1970),
// so that the same changes give the same bytes. The entries are laid out
// first, on the thread that makes the writer; Write may then run on
// another. The PNG files are asked of `png` while the zip is written, so
// that the writer holds none but the one it is writing.
class PackZipWriter {
 public:
  PackZipWriter(const std::string& path, const ManifestRows& rows, PngOfRow png, std::time_t made);
  ~PackZipWriter();
  PackZipWriter(const PackZipWriter&) = delete;
  PackZipWriter& operator=(const PackZipWriter&) = delete;

  // Writes the zip file, once. Returns false, and writes nothing, when
  // `png` gave none; its failures, and those of the writes, throw and write
  // nothing either.
  bool Write();

 private:
  struct Zip;
  std::unique_ptr<Zip> zip_;
};

// The zip file `zip` with its entry `entry` holding `manifest`'s text
// instead, deflated; every other entry is copied as it is, not compressed
// again.
ByteArray WithManifest(const ByteArray& zip, const std::string& entry, const PackManifest& manifest);

}  // namespace pluckor
