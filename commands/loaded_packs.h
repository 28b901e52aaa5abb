#pragma once

#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "pack/pack_manifest.h"
#include "pack/pack_zip_reader.h"

namespace pluckor {

// The packs of a stack, open, their manifests read.
struct LoadedPacks {
  std::vector<PackZipReader> zips;
  std::vector<PackManifest> manifests;
  std::vector<std::string> names;  // the packs' file names, as messages give them

  // Opens each of `paths`; a manifest may take as many bytes as one for
  // every row of `list` does.
  static LoadedPacks Open(const std::vector<std::string>& paths, const TextureList& list);
  // Refuses a pack whose manifest names a file it does not hold.
  void RequireFilesHeld() const;
};

}  // namespace pluckor
