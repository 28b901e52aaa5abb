#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/byte_array.h"
#include "archive/row_progress.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "pack/pack_manifest.h"
#include "pack/pack_manifest_text.h"
#include "texture/texture_record.h"

namespace pluckor {

// One row of a texture pack of one archive's changes: the row of the changed
// archive whose exported PNG file goes into the pack, and the CRC-32 of its
// record before and after the change.
struct ChangedRow {
  const TextureRow* row;
  std::uint32_t originalCrc32 = 0;
  std::uint32_t crc32 = 0;
};

// The rows that a texture pack of one archive's changes holds, as little as
// the manifest is made from: the list's own rows are not copied, nor the
// names of files that are just a row's text and ".png".
struct ChangedRows {
  std::string archive;  // as the manifest names it
  std::vector<ChangedRow> rows;
  // The other files, by their rows' indices in `rows`, in order.
  std::vector<std::pair<std::size_t, std::string>> otherFiles;

  // The PNG file of `rows[index]`.
  std::string File(std::size_t index) const;
  // The manifest's rows, made from these as they are asked for.
  ManifestRows Manifest() const;
};

// The record that row `number` of a list held before, given the record it
// holds now. Called on several threads at once.
using RecordBefore = std::function<TextureRecord(int number, const TextureRecord& now)>;

// Finds every row of `list` (the scan of `archive`) whose record differs
// from what `before` gives of it, on several threads and without making a
// PNG file. A changed row whose new record its PNG file cannot carry back
// exactly (a change in the record's own header) is refused by name.
// `progress` hears how many rows were looked at; when it answers false the
// search stops and nothing is returned. The result points into `list`,
// which must outlive it.
std::optional<ChangedRows> FindRowsChangedSince(const TextureList& list, const ArchiveBytes& archive,
                                                const RecordBefore& before, const RowProgress& progress = {});

// The same against `original`, a scan of an untouched copy of the same
// archive. Rows are matched by name and Offset, and both scans must list the
// same rows with the same Offset, Filesize, Width, Length and Colors;
// otherwise a FailureError names the first row that differs.
std::optional<ChangedRows> FindChangedRows(const TextureList& modded, const ArchiveBytes& moddedArchive,
                                           const TextureList& original, const ArchiveBytes& originalArchive,
                                           const RowProgress& progress = {});

// Writes the texture pack of `changed` to `path` as PackZipWriter does, each
// row's PNG file made as the export writes it, on several threads that keep
// about 8 MiB of records ahead of the zip writer. `progress` hears how many
// rows are made; when it answers false the pack stops, nothing is written
// and false is returned.
bool WriteChangedRows(const std::string& path, const ChangedRows& changed, const ArchiveBytes& moddedArchive,
                      std::time_t made, const RowProgress& progress = {});

}  // namespace pluckor
