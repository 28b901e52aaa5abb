#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "pack/pack_manifest.h"
#include "pack/pack_manifest_text.h"

namespace pluckor {

// The PNG files of the manifest's rows from row `first` on, in order: at
// least that row's, or none at all when the pack is to stop.
using PngBatch = std::function<std::vector<ByteArray>(std::size_t first)>;

// Writes a pack's zip file to `path`, whole or not at all (as
// file_access::NewFile writes): pack.json first, deflated, then one entry
// per manifest row, named by its `file`, stored (a PNG is compressed
// already). Nothing else. Every entry is dated `made` (seconds since 1970),
// so that the same changes give the same bytes. The PNG files are asked of
// `next` while the zip is
// written, a batch at a time, so that only one batch is held. Returns false,
// and writes nothing, when `next` gave none; its failures, and those of the
// writes, throw and write nothing either.
bool WritePackZip(const std::string& path, const ManifestRows& rows, const PngBatch& next, std::time_t made);

// The zip file `zip` with its entry `entry` holding `manifest`'s text
// instead, deflated; every other entry is copied as it is, not compressed
// again.
ByteArray WithManifest(const ByteArray& zip, const std::string& entry, const PackManifest& manifest);

}  // namespace pluckor
