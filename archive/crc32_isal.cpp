// The journal's CRC-32 through ISA-L, at the speed of the disk.

#include <isa-l/crc.h>

#include "archive/journal_format.h"

namespace pluckor::journal {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::int64_t length) {
  return length <= 0 ? crc : crc32_gzip_refl(crc, data, static_cast<std::uint64_t>(length));
}

}  // namespace pluckor::journal
