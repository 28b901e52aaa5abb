#pragma once

#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "pack/pack_manifest.h"
#include "pack/pack_zip_reader.h"

namespace pluckor {

// The packs of a stack, open, their manifests read and checked against the
// files they hold.
struct LoadedPacks {
  std::vector<PackZipReader> zips;
  std::vector<PackManifest> manifests;
  std::vector<std::string> names;  // the packs' file names, as messages give them

  // Opens each of `paths`; a manifest may take as many bytes as one for
  // every row of `list` does.
  static LoadedPacks Open(const std::vector<std::string>& paths, const TextureList& list);
};

}  // namespace pluckor
