#pragma once

#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "pack/pack_manifest.h"

namespace pluckor {

// The bytes of a pack's zip file: pack.json first, deflated, then one entry
// per manifest row, named by its `file`, holding `pngs` at the same index as
// they are (stored, since a PNG is compressed already). Nothing else.
ByteArray BuildPackZip(const PackManifest& manifest, const std::vector<ByteArray>& pngs);

// The zip file `zip` with its entry `entry` holding `manifest`'s text
// instead, deflated; every other entry is copied as it is, not compressed
// again.
ByteArray WithManifest(const ByteArray& zip, const std::string& entry, const PackManifest& manifest);

}  // namespace pluckor
