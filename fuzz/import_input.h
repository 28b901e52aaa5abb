#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/byte_array.h"

// How fuzz_import reads its input: byte 0 picks the row of the fixture
// archive (modulo its row count); when bit 0 of byte 1 is set, the row's
// Filesize is made to follow the BMP's length, so that the size test passes
// and the record's range is whatever the input makes it. The bytes after
// these two are the BMP file.
namespace pluckor::fuzz {

inline const std::string kImportArchiveName = "CH.PAC";
constexpr std::size_t kImportPrefixSize = 2;

inline ByteArray ImportInputPrefix(int rowIndex, bool filesizeFollowsBmp, bool png = false) {
  return {static_cast<std::uint8_t>(rowIndex), static_cast<std::uint8_t>((filesizeFollowsBmp ? 1 : 0) | (png ? 2 : 0))};
}

}  // namespace pluckor::fuzz
