/*
 * Loads files into byte arrays and converts little-endian fields, leaving file access to
 * file_access::ReadWhole and the decoding loop to GetLE.
 */
#include "archive/byte_array.h"

#include <string>

#include "archive/failure.h"
#include "archive/file_access.h"

namespace pluckor {

void LoadWholeFile(const std::string& path, ByteArray& bytes) { bytes = file_access::ReadWhole(path); }

std::int32_t ReadLE(std::int64_t first, std::int64_t last, const ByteArray& bytes) {
  const std::int64_t width = last - first + 1;
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (!RangeFits(first, width, size)) {
    throw FailureError({{}, first,
                        "a field of " + std::to_string(width) + " bytes runs past the end (length " +
                            std::to_string(size) + ")"});
  }
  // The narrowing cast makes the sign depend on the width: FF FF gives 65535, while FF FF FF FF
  // gives -1.
  return static_cast<std::int32_t>(GetLE(bytes.data() + first, static_cast<int>(width)));
}

void PutLE(std::uint8_t* out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutLE(ByteArray& out, std::uint64_t value, int width) {
  out.resize(out.size() + static_cast<std::size_t>(width));
  // The pointer is taken after the resize, which may have moved the buffer.
  PutLE(out.data() + out.size() - width, value, width);
}

}  // namespace pluckor
