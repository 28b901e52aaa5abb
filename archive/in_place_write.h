#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/row_progress.h"
#include "archive/scan.h"

namespace pluckor {

// New bytes for one range of one row's record.
struct RecordPatch {
  std::string rowText;
  std::int64_t offset = 0;  // position in the archive
  ByteArray bytes;
};


// What an in-place command tells the user besides its own message.
struct InPlaceReport {
  // What the journal showed when the command started, one line each: an
  // earlier command that did not finish, the torn end of an append.
  std::vector<std::string> notices;
  int written = 0;
  int journalCommands = 0;  // what the undo journal holds afterwards
  // "3 rows written into CH.PAC; undo journal CH.PAC.undo: 2 commands, 5.1 KiB"
  std::string summary;

  // The notices, then the summary, one per line.
  std::string Describe() const;
};

// Writes `patches` in place into the archive that `scanned` was read from,
// as one undoable command called `command` ("import", "alpha"). The archive
// is opened once and locked for the whole command, and refused when it is no
// longer the file the scan read. The old bytes of every patch go into the
// archive's undo journal before the first write. Returns how many patches
// were written; throws FailureError, naming the row and the position, when
// the command cannot start or a write fails. A write that fails puts back
// what the command had written before it. Afterwards `scanned` describes
// the archive as it now is. `report`, when given, receives what the user
// should be told.
int WriteRecordPatches(ArchiveBytes& scanned, const std::string& command, const std::vector<RecordPatch>& patches,
                       const RowProgress& progress = {}, InPlaceReport* report = nullptr);

}  // namespace pluckor
