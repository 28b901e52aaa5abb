/*
 * Undoes the writes of journal rows in two passes. CompareRows only reads: it tells for each row
 * whether the archive still holds the old bytes, the command's new ones, both or neither.
 * PutBackOldBytes takes those answers, matched to the rows by index, and writes old bytes back
 * where they are needed. Both work through fixed buffers, one for the archive and one for the
 * journal.
 */
#include "archive/journal_restore.h"

#include <algorithm>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/journal_reader.h"

namespace pluckor::journal {
namespace {

// Rows are compared and copied in pieces of this size, so that a record of
// any size costs two buffers of it.
constexpr std::int64_t kChunk = std::int64_t{1} << 16;
constexpr std::int64_t kBlock = 4096;

}  // namespace

// Every range is checked against the archive's present size before it is read, so an archive that
// has since shrunk throws here, before anything is written.
std::vector<RowHolds> CompareRows(const LockedArchive& archive, const JournalReader& journal,
                                  const std::vector<JournalRow>& rows) {
  const std::int64_t size = archive.Identity().size;
  std::vector<RowHolds> holds;
  holds.reserve(rows.size());
  ByteArray now(static_cast<std::size_t>(kChunk));
  ByteArray old(static_cast<std::size_t>(kChunk));
  for (const JournalRow& row : rows) {
    if (!RangeFits(row.offset, row.length, size)) {
      throw FailureError({archive.path(), row.offset,
                          "row " + row.text + ": its " + std::to_string(row.length) +
                              " bytes no longer lie inside the archive (length " + std::to_string(size) + ")"});
    }
    bool holdsOld = true;
    std::uint32_t crc = 0;
    for (std::int64_t done = 0; done < row.length; done += kChunk) {
      const auto step = std::min(kChunk, row.length - done);
      file_access::ReadAt(archive.path(), archive.file(), now.data(), step, row.offset + done);
      journal.ReadOldBytes(row, done, old.data(), step);
      holdsOld = holdsOld && std::equal(now.begin(), now.begin() + step, old.begin());
      // The journal keeps only a checksum of the new bytes, so it must run over the whole row,
      // even after a difference from the old bytes is found. A row of 150000 bytes takes pieces of
      // 65536, 65536 and 18928.
      crc = Crc32(crc, now.data(), step);
    }
    const bool holdsNew = crc == row.newBytesCrc;
    // Both tests can hold at once, when the command wrote the bytes that were already there.
    holds.push_back(holdsOld ? (holdsNew ? RowHolds::kUnchanged : RowHolds::kOldBytes)
                             : holdsNew ? RowHolds::kNewBytes : RowHolds::kNeither);
  }
  return holds;
}

// `holds` must have an entry for each row. Rows marked kNeither are overwritten too, so whether
// that is acceptable has to be settled before the call.
void PutBackOldBytes(const LockedArchive& archive, const JournalReader& journal, const std::vector<JournalRow>& rows,
                     const std::vector<RowHolds>& holds) {
  ByteArray now(static_cast<std::size_t>(kChunk));
  ByteArray old(static_cast<std::size_t>(kChunk));
  // Goes from the last row to the first, so that where rows overlap the earliest one's old bytes
  // stay.
  for (std::size_t k = rows.size(); k-- > 0;) {
    if (holds[k] == RowHolds::kOldBytes || holds[k] == RowHolds::kUnchanged) continue;
    const JournalRow& row = rows[k];
    for (std::int64_t done = 0; done < row.length; done += kChunk) {
      const auto step = std::min(kChunk, row.length - done);
      file_access::ReadAt(archive.path(), archive.file(), now.data(), step, row.offset + done);
      journal.ReadOldBytes(row, done, old.data(), step);
      // Only the disk blocks that differ are written: a block that the
      // command never reached needs no space on a full disk, nor a copy on a
      // copy-on-write one.
      for (std::int64_t at = 0; at < step;) {
        const std::int64_t position = row.offset + done + at;
        // Pieces end at multiples of kBlock in the archive, not in the row: from position 5000 the
        // first is 3192 bytes, up to 8192, and the next ones start aligned.
        const std::int64_t length = std::min(kBlock - position % kBlock, step - at);
        if (!std::equal(old.begin() + at, old.begin() + at + length, now.begin() + at)) {
          file_access::WriteAt(archive.path(), archive.file(), old.data() + at, length, position);
        }
        at += length;
      }
    }
  }
  archive.SyncData();
}

}  // namespace pluckor::journal
