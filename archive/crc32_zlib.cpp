// The journal's CRC-32 through zlib, where ISA-L is not built: the same
// checksum, computed more slowly.

#include <zlib.h>

#include "archive/journal_format.h"

namespace pluckor::journal {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::int64_t length) {
  return length <= 0 ? crc : static_cast<std::uint32_t>(crc32_z(crc, data, static_cast<z_size_t>(length)));
}

}  // namespace pluckor::journal
