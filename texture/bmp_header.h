#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/byte_array.h"

namespace pluckor {

constexpr std::int64_t kBmpHeaderSize = 54;
constexpr std::int64_t kRecordHeaderSize = 64;

inline const std::string kBmpHeaderTemplate = "BMPHeader.dat";     // 256 colours
inline const std::string kBmp16HeaderTemplate = "BMP16Header.dat";  // 16 colours

// The header template file for a colour count, or nothing for a count that no
// template serves (only 256 and 16 have one).
std::optional<std::string> HeaderTemplateName(std::int32_t colors);

// The standard 54-byte header that ships as the template file: a
// BITMAPFILEHEADER and a 40-byte BITMAPINFOHEADER for an uncompressed
// indexed image of 8 (256 colours) or 4 (16 colours) bits per pixel, with the
// length, pixel offset, width and height left zero for the export to fill in.
ByteArray BuiltInHeaderTemplate(std::int32_t colors);

// Loads each template at most once per command: the file in the working
// folder when it is there, the built-in header when it is missing. A template
// shorter than 54 bytes or unreadable throws FailureError naming the file.
class HeaderTemplates {
 public:
  const ByteArray& For(std::int32_t colors);

 private:
  std::optional<ByteArray> header256_;
  std::optional<ByteArray> header16_;
};

}  // namespace pluckor
