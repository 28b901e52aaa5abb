#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "pack/pack_manifest.h"

namespace pluckor {

// How the rows of a pack are found in the archive.
enum class PackMatch {
  // The row of the same name and Offset, with the same Filesize, Width,
  // Length and Colors, in the archive the pack was made for.
  kNameAndOffset,
  // Every row whose whole record has the pack row's original_crc32, or its
  // crc32, and the same Filesize, Width, Length and Colors, whatever its
  // name, Offset or archive.
  kContent,
};

enum class PlanAction {
  kWrite,       // the row holds what the pack was made from
  kAlready,     // it holds what the pack brings
  kConflict,    // it holds something else
  kOverridden,  // a later pack of the stack brings the row too, and wins
  kMissing,     // matched by content, the pack row is nowhere in the archive
};

// What becomes of one pack row in one row of the archive.
struct PlannedRow {
  PlanAction action = PlanAction::kWrite;
  int number = 0;  // the archive's row, from 1; 0 when missing
  std::size_t pack = 0;
  const PackRow* packed = nullptr;
  std::uint32_t crc32 = 0;  // of the archive's record as it is now
  std::size_t by = 0;       // overridden: the pack that wins
  // A winner made over an earlier pack of the stack rather than over the
  // archive as it is: the plan row of that earlier pack, whose texture goes
  // in first (in memory) and this one over it.
  std::optional<std::size_t> over;
};

// Plans a stack of packs, applied in the order given, onto `archive`: every
// pack row where it goes, and what happens there. Where several packs (or
// rows of one pack) bring the same row, the last wins and the others are
// overridden; the winner is written when the row holds its original record,
// or the record that an earlier pack of the stack brings there; it is
// already applied when the row holds its new record, else a conflict. Rows
// come in list order, each row's pack rows in stack order; missing rows
// last. Matched by name and Offset, a pack for the other archive, with more
// rows than the archive, or with a row the archive does not list alike
// throws FailureError naming the pack and the row. Each record is read once.
std::vector<PlannedRow> PlanPackStack(const std::vector<PackManifest>& manifests,
                                      const std::vector<std::string>& packNames, const TextureList& list,
                                      const ArchiveBytes& archive, PackMatch match);

}  // namespace pluckor
