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
  std::uint32_t value = 0;
  for (std::int64_t i = last; i >= first; --i) value = (value << 8) | bytes[static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(value);
}

}  // namespace pluckor
