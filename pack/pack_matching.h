#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/in_place_write.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "pack/pack_manifest.h"
#include "pack/pack_zip_reader.h"

namespace pluckor {

// How much of a pack may be read for an archive of `rows` rows: pack.json
// takes far less than a kibibyte a row.
std::int64_t MostManifestBytes(int rows);
// The most that a PNG of a `width` x `length` texture can take: the
// largest pixels a PNG holds (16-bit RGBA), stored without compression, with
// room for its chunks.
std::int64_t MostPngBytes(std::int32_t width, std::int32_t length);

// What the archive holds now where a pack row goes.
enum class PackRowState {
  kToWrite,         // the record the pack was made from
  kAlreadyApplied,  // the record the pack brings
  kConflict,        // anything else: another mod or an edit changed it
};

struct MatchedPackRow {
  const PackRow* row;
  int number;           // in the list, from 1
  PackRowState state;
  std::uint32_t crc32;  // of the record as the archive holds it now
};

// Finds every row of `manifest` in `list` by name and Offset and reads its
// record, one at a time. Throws FailureError naming the pack and the first row that the
// archive does not list, or lists with another Filesize, Width, Length or
// Colors, and when the pack is for the other archive or has more rows than
// the archive.
std::vector<MatchedPackRow> MatchPackRows(const PackManifest& manifest, const TextureList& list,
                                          const ArchiveBytes& archive, const std::string& packName);

// Refuses a manifest that names a file the pack does not hold.
void RequireFilesHeld(const PackManifest& manifest, const PackZipReader& pack);

// Reads the row's PNG out of the pack and checks it as an Import does over
// the row's record in `archive`; the patch then gives the record exactly the
// bytes the pack promises, or a FailureError names the row and the file.
RecordPatch PackRowPatch(const PackZipReader& pack, const MatchedPackRow& matched, const TextureList& list,
                         const ArchiveBytes& archive);

}  // namespace pluckor
