#pragma once

#include <vector>

#include "archive/journal_format.h"

namespace pluckor {

class LockedArchive;

namespace journal {

class JournalReader;

// What a row's range of the archive holds now.
enum class RowHolds {
  kOldBytes,   // the bytes the command replaced
  kNewBytes,   // the bytes it wrote
  kUnchanged,  // both: the command wrote the bytes that were there
  kNeither,
};

// Compares each row's range of the archive with the old bytes the entry keeps
// and with the checksum of the bytes the command wrote. A range that no
// longer lies inside the archive throws FailureError naming the row.
std::vector<RowHolds> CompareRows(const LockedArchive& archive, const JournalReader& journal,
                                  const std::vector<JournalRow>& rows);

// Writes the old bytes back over every range that does not hold them, the
// last row first, and makes them durable.
void PutBackOldBytes(const LockedArchive& archive, const JournalReader& journal, const std::vector<JournalRow>& rows,
                     const std::vector<RowHolds>& holds);

}  // namespace journal
}  // namespace pluckor
