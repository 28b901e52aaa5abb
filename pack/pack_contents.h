#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "archive/byte_array.h"
#include "archive/row_progress.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "pack/pack_manifest.h"
#include "texture/texture_record.h"

namespace pluckor {

// What a texture pack of one archive's changes holds: the manifest and, for
// each of its rows, the PNG file as the export writes it.
struct PackContents {
  PackManifest manifest;
  std::vector<ByteArray> pngs;
};

// The record that row `number` of a list held before, given the record it
// holds now.
using RecordBefore = std::function<TextureRecord(int number, const TextureRecord& now)>;

// Collects every row of `list` (the scan of `archive`) whose record differs
// from what `before` gives of it. A changed row whose new record the PNG
// cannot carry back exactly (a change in the record's own header) is refused
// by name. `progress` hears after each row; when it answers false the
// collection stops and nothing is returned.
std::optional<PackContents> CollectRowsChangedSince(const TextureList& list, const ArchiveBytes& archive,
                                                    const RecordBefore& before, const RowProgress& progress = {});

// Collects every row of `modded` whose record bytes differ from the same row
// of `original`, a scan of an untouched copy of the same archive. Rows are
// matched by name and Offset, and both scans must list the same rows with the
// same Offset, Filesize, Width, Length and Colors; otherwise a FailureError
// names the first row that differs. The rest is CollectRowsChangedSince's.
std::optional<PackContents> CollectChangedRows(const TextureList& modded, const ArchiveBytes& moddedArchive,
                                               const TextureList& original, const ArchiveBytes& originalArchive,
                                               const RowProgress& progress = {});

}  // namespace pluckor
