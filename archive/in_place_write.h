#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/scan.h"

namespace pluckor {

// New bytes for one range of one row's record.
struct RecordPatch {
  std::string rowText;
  std::int64_t offset = 0;  // position in the archive
  ByteArray bytes;
};

// Called after each patch with the count written so far and the total;
// false stops before the next patch.
using PatchProgress = std::function<bool(int done, int total)>;

// Writes `patches` in place into the archive that `scanned` was read from,
// as one undoable command called `command` ("import", "alpha"). The archive
// is opened once and locked for the whole command, and refused when it is no
// longer the file the scan read. The old bytes of every patch go into the
// archive's undo journal before the first write. Returns how many patches
// were written; throws FailureError, naming the row and the position, when
// the command cannot start or a write fails. Afterwards `scanned` describes
// the archive as it now is.
int WriteRecordPatches(ArchiveBytes& scanned, const std::string& command, const std::vector<RecordPatch>& patches,
                       const PatchProgress& progress = {});

}  // namespace pluckor
