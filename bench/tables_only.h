#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "bench/baselines.h"

namespace pluckor::bench {

// The reads that list a generated benchmark archive and nothing more: per
// texture table one read of its count and entries, then per record one read
// of the 32 header bytes that hold the listed fields, at the positions where
// the scan found them. `rows` are the scan's rows of the archive at `path`.
//
// The rows give each record's position but not its table's. The generator
// writes a section's first record at the first 16-byte boundary after its
// table, so the table starts at one of 16 positions; the one whose count and
// entries lead to exactly the section's rows is taken, and an archive where
// none does (not written by the generator) is refused. Tables without rows
// are left out, which spares the baseline a few 4-byte reads.
std::vector<FileRange> TablesOnlyReads(const std::vector<TextureRow>& rows, const std::string& path);

// Where those reads start: each table with rows, by its section and position.
struct TablePosition {
  std::string section;
  std::int64_t position;
};
std::vector<TablePosition> TablePositions(const std::vector<TextureRow>& rows, const std::string& path);

}  // namespace pluckor::bench
