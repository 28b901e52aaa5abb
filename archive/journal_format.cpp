#include "archive/journal_format.h"

#include <zlib.h>

#include <algorithm>

namespace pluckor::journal {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::int64_t length) {
  // zlib takes at most 4 GiB - 1 per call.
  constexpr std::int64_t kStep = std::int64_t{1} << 30;
  while (length > 0) {
    const std::int64_t step = std::min(length, kStep);
    crc = static_cast<std::uint32_t>(::crc32(crc, data, static_cast<uInt>(step)));
    data += step;
    length -= step;
  }
  return crc;
}

ByteArray EncodeState(EntryState state, std::int64_t rowsWritten) {
  ByteArray block;
  PutLE(block, static_cast<std::uint32_t>(state), 4);
  PutLE(block, static_cast<std::uint64_t>(rowsWritten), 4);
  PutLE(block, Crc32(0, block.data(), 8), 4);
  return block;
}

}  // namespace pluckor::journal
