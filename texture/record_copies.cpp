/*
 * Finds textures stored more than once by sieving rows in three steps: by four numbers from their
 * list, by a checksum of the bytes past the header, and by comparing those bytes outright.
 * FindCopies gathers positions first and reads a body only when a step needs it, so a row that
 * shares its numbers and checksum with another is read twice rather than kept in memory. CopiesOf
 * then answers for one row from the finished groups.
 */
#include "texture/record_copies.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

#include "archive/journal_format.h"
#include "texture/bmp_header.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

// What two copies share before any byte of them is read.
using Shape = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

// The body's position stands in for its bytes, so gathering candidates reads no record.
struct Candidate {
  ArchiveRow row;
  std::int64_t bodyAt = 0;
  std::int64_t bodyLength = 0;
};

ByteArray BodyOf(const std::vector<ListedArchive>& archives, const Candidate& candidate) {
  ByteArray body(static_cast<std::size_t>(candidate.bodyLength));
  archives[static_cast<std::size_t>(candidate.row.archive)].bytes->ReadInto(candidate.bodyAt, candidate.bodyLength,
                                                                          body.data());
  return body;
}

// Splits rows whose bodies share a checksum into groups of equal bytes, so
// that a collision never makes two different textures copies.
void AddEqualGroups(const std::vector<ListedArchive>& archives, const std::vector<Candidate>& sameCrc,
                    std::vector<std::vector<ArchiveRow>>& groups) {
  // One entry per different body, with the rows that hold it. Bodies A, B, A give A with two rows
  // and B with one, and only A's rows become a group.
  std::vector<std::pair<ByteArray, std::vector<ArchiveRow>>> distinct;
  for (const Candidate& candidate : sameCrc) {
    ByteArray body = BodyOf(archives, candidate);
    const auto same = std::find_if(distinct.begin(), distinct.end(), [&](const auto& seen) { return seen.first == body; });
    if (same != distinct.end()) {
      same->second.push_back(candidate.row);
    } else {
      distinct.emplace_back(std::move(body), std::vector<ArchiveRow>{candidate.row});
    }
  }
  for (auto& [body, rows] : distinct) {
    if (rows.size() > 1) groups.push_back(std::move(rows));
  }
}

}  // namespace

std::vector<std::vector<ArchiveRow>> FindCopies(const std::vector<ListedArchive>& archives) {
  std::map<Shape, std::vector<Candidate>> byShape;
  for (std::size_t a = 0; a < archives.size(); ++a) {
    const ListedArchive& archive = archives[a];
    // Must come before the list's offsets are used: they describe the file only as it was when the
    // list was read.
    archive.bytes->RequireUnchanged();
    for (int number = 1; number <= archive.list->RowCount(); ++number) {
      const TexturePlacement placement = TexturePlacement::Of(archive.list->Row(number));
      // Also drops zero and negative sizes, so bodyLength is at least 1: a Filesize of 64 is
      // skipped, 65 leaves one byte to compare.
      if (placement.filesize <= kRecordHeaderSize ||
          !RangeFits(placement.offset, placement.filesize, archive.bytes->size())) {
        continue;
      }
      byShape[{placement.filesize, placement.width, placement.height, placement.colors}].push_back(
          {{static_cast<int>(a), number}, placement.offset + kRecordHeaderSize, placement.filesize - kRecordHeaderSize});
    }
  }
  // Filled in the order of shapes and checksums, not of rows, which is why the groups are sorted
  // before they are returned.
  std::vector<std::vector<ArchiveRow>> groups;
  for (const auto& [shape, candidates] : byShape) {
    // A row alone in its shape can have no copy, so its body is never read.
    if (candidates.size() < 2) continue;
    std::map<std::uint32_t, std::vector<Candidate>> byCrc;
    for (const Candidate& candidate : candidates) {
      const ByteArray body = BodyOf(archives, candidate);
      byCrc[journal::Crc32(0, body.data(), static_cast<std::int64_t>(body.size()))].push_back(candidate);
    }
    for (const auto& [crc, sameCrc] : byCrc) {
      if (sameCrc.size() > 1) AddEqualGroups(archives, sameCrc, groups);
    }
  }
  // Candidates were added in list order, so each group is in list order too.
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return groups;
}

// Looks for archive index 0 and then compares row numbers alone, so groups spanning several
// archives would mix up equal numbers. With a group of rows 2, 5 and 9, number 5 gives 2 and 9; a
// row in no group gives an empty list.
std::vector<int> CopiesOf(const std::vector<std::vector<ArchiveRow>>& groups, int number) {
  std::vector<int> copies;
  for (const std::vector<ArchiveRow>& group : groups) {
    if (std::find(group.begin(), group.end(), ArchiveRow{0, number}) == group.end()) continue;
    for (const ArchiveRow& row : group) {
      if (row.number != number) copies.push_back(row.number);
    }
  }
  return copies;
}

}  // namespace pluckor
