#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/journal_size.h"
#include "archive/row_progress.h"
#include "archive/scan.h"

namespace pluckor {

// One range of one row's record that a command writes.
struct PlannedWrite {
  std::string rowText;
  std::int64_t offset = 0;  // position in the archive
  std::int64_t length = 0;
};

// Fills `newBytes` with what the `index`th planned write puts in place of
// `oldBytes`, the bytes that the archive holds there now, read under the
// lock; both are the range's length. Throws FailureError to refuse the
// command.
using NewBytesOf =
    std::function<void(std::size_t index, std::span<const std::uint8_t> oldBytes, std::span<std::uint8_t> newBytes)>;

// New bytes for one range of one row's record, made before the command.
struct RecordPatch {
  std::string rowText;
  std::int64_t offset = 0;  // position in the archive
  ByteArray bytes;
};

// What an in-place command did, besides its own message.
struct InPlaceReport {
  // What the journal showed when the command started, one line each: an
  // earlier command that did not finish, the torn end of an append.
  std::vector<std::string> notices;
  int written = 0;
  JournalSize journal;  // afterwards
};

// The old bytes that one block of the journal holds at most, unless a single
// row is larger: what a command keeps in memory at once, twice.
inline constexpr std::int64_t kWriteBatchBytes = std::int64_t{8} << 20;

// Writes `plan` in place into the archive that `scanned` was read from, as
// one undoable command called `command` ("import", "alpha"). The archive is
// opened once and locked for the whole command, and refused ("changed on
// disk") unless it is still the file the scan read, checked once, under the
// lock. Then, a batch of rows at a time: their old bytes are read once,
// kept in the journal and made durable, turned into new bytes by
// `newBytesOf`, and written. After the last batch the archive is made
// durable, and only then is the entry marked finished. Returns how many rows
// were written, fewer when `progress` asked to stop; throws FailureError,
// naming the row and the position, when the command cannot start or a write
// fails, having put back what the command had written. Afterwards `scanned`
// describes the archive as it now is. `report`, when given, receives what
// the user should be told.
int WriteInPlace(ArchiveBytes& scanned, const std::string& command, const std::vector<PlannedWrite>& plan,
                 const NewBytesOf& newBytesOf, const RowProgress& progress = {}, InPlaceReport* report = nullptr,
                 std::int64_t batchBytes = kWriteBatchBytes);

// The same for new bytes known beforehand.
int WriteRecordPatches(ArchiveBytes& scanned, const std::string& command, const std::vector<RecordPatch>& patches,
                       const RowProgress& progress = {}, InPlaceReport* report = nullptr,
                       std::int64_t batchBytes = kWriteBatchBytes);

}  // namespace pluckor
