#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "texture/preview.h"

// What the machine can do at best for each operation: the same bytes moved
// with the fewest system calls and no work besides. Any failure throws
// std::runtime_error.
namespace pluckor::bench {

struct RawBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

// The whole file in a fresh, uninitialised buffer: open, one read, close.
RawBuffer ReadWholeFile(const std::string& path);

struct PlannedFile {
  std::string path;
  std::size_t size;
};

// Creates each file anew and fills it from `data` with one write.
void WriteFiles(const std::vector<PlannedFile>& files, const std::uint8_t* data);

struct PlannedWrite {
  std::int64_t offset;
  std::size_t size;
};

// Opens the existing file once and makes each write at its position from
// `data`.
void WriteAtPositions(const std::string& path, const std::vector<PlannedWrite>& writes, const std::uint8_t* data);

// One pass over the pixels of a picture: per pixel, a colour from `lookup`
// stored into `out`. A byte per pixel for 256 colours, two pixels per byte
// (high nibble first) for 16.
void PixelPass256(const std::uint8_t* pixels, std::size_t count, const ColourRef* lookup, ColourRef* out);
void PixelPass16(const std::uint8_t* pixels, std::size_t byteCount, const ColourRef* lookup, ColourRef* out);

}  // namespace pluckor::bench
