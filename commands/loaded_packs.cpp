/*
 * Reads a stack of packs into three vectors that run in step, so that index k means the same pack
 * in each, in the order of the given paths.
 */
#include "commands/loaded_packs.h"

#include <istream>

#include "archive/native_path.h"
#include "pack/pack_matching.h"

namespace pluckor {

LoadedPacks LoadedPacks::Open(const std::vector<std::string>& paths, const TextureList& list) {
  LoadedPacks packs;
  for (const std::string& path : paths) {
    PackZipReader zip = PackZipReader::Open(path);
    PackManifest manifest;
    zip.ReadEntryAsStream(kManifestEntry, MostManifestBytes(list.RowCount()), "the manifest",
                          [&](std::istream& json) { manifest = ParseManifest(json, path); });
    packs.zips.push_back(std::move(zip));
    packs.manifests.push_back(std::move(manifest));
    packs.names.push_back(Utf8Path(NativePath(path).filename()));
  }
  return packs;
}

void LoadedPacks::RequireFilesHeld() const {
  // Qualified, as the member of the same name hides the free function here.
  for (std::size_t k = 0; k < zips.size(); ++k) pluckor::RequireFilesHeld(manifests[k], zips[k]);
}

}  // namespace pluckor
