#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pluckor {

using ByteArray = std::vector<std::uint8_t>;

// Replaces `bytes` with the whole contents of the file at `path`, used as
// given (relative names resolve against the working directory). A missing or
// unreadable file throws FailureError and leaves `bytes` untouched; the file
// is never created.
void LoadWholeFile(const std::string& path, ByteArray& bytes);

// Little-endian numbers of 1 to 8 bytes, for every file format of the tree.
// GetLE reads `width` bytes at `in`, PutLE writes them at `out` or appends
// them; the caller has made sure they lie inside the buffer.
inline std::uint64_t GetLE(const std::uint8_t* in, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}
void PutLE(std::uint8_t* out, std::uint64_t value, int width);
void PutLE(ByteArray& out, std::uint64_t value, int width);

// The little-endian integer stored in bytes[first..last] (inclusive), which
// must be a two- or four-byte field. A two-byte field reads as 0 to 65535; a
// four-byte field with its top bit set reads as a negative 32-bit value.
// A range outside `bytes` throws FailureError with the field's position, so
// nothing is read past the end; callers that know the file add its name.
std::int32_t ReadLE(std::int64_t first, std::int64_t last, const ByteArray& bytes);

// Whether bytes [offset, offset + length) lie inside a buffer of `size`
// bytes, written so that no sum can overflow.
constexpr bool RangeFits(std::int64_t offset, std::int64_t length, std::int64_t size) {
  return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

}  // namespace pluckor
