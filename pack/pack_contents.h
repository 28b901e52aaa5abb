#pragma once

#include <optional>
#include <vector>

#include "archive/byte_array.h"
#include "archive/row_progress.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "pack/pack_manifest.h"

namespace pluckor {

// What a texture pack of one archive's changes holds: the manifest and, for
// each of its rows, the PNG file as the export writes it.
struct PackContents {
  PackManifest manifest;
  std::vector<ByteArray> pngs;
};

// Collects every row of `modded` whose record bytes differ from the same row
// of `original`, a scan of an untouched copy of the same archive. Rows are
// matched by name and Offset, and both scans must list the same rows with the
// same Offset, Filesize, Width, Length and Colors; otherwise a FailureError
// names the first row that differs. A changed row whose new record the PNG
// cannot carry back exactly (a change in the record's own header) is refused
// by name too. `progress` hears after each row; when it answers false the
// collection stops and nothing is returned.
std::optional<PackContents> CollectChangedRows(const TextureList& modded, const ArchiveBytes& moddedArchive,
                                               const TextureList& original, const ArchiveBytes& originalArchive,
                                               const RowProgress& progress = {});

}  // namespace pluckor
