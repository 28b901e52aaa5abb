/*
 * Provides the 54-byte headers that exported BMP files start from, one for 16 colours and one for
 * 256. A template file that exists wins over the built-in header, and each header is loaded at its
 * first use and then kept.
 */
#include "texture/bmp_header.h"

#include <cerrno>
#include <filesystem>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/native_path.h"

namespace pluckor {
namespace {

ByteArray LoadTemplate(const std::string& name, std::int32_t colors) {
  std::error_code error;
  // Only a file known to be absent gets the built-in header; when the check itself fails, the read
  // is still tried.
  if (!std::filesystem::exists(NativePath(name), error) && !error) return BuiltInHeaderTemplate(colors);
  // Only the header is used, so a template of any length costs 54 bytes.
  ByteArray bytes = file_access::ReadStart(name, kBmpHeaderSize);
  if (static_cast<std::int64_t>(bytes.size()) < kBmpHeaderSize) {
    throw FailureError({name, std::nullopt,
                        "the header template holds " + std::to_string(bytes.size()) + " bytes; it needs 54"});
  }
  return bytes;
}

}  // namespace

std::optional<std::string> HeaderTemplateName(std::int32_t colors) {
  if (colors == 256) return kBmpHeaderTemplate;
  if (colors == 16) return kBmp16HeaderTemplate;
  return std::nullopt;
}

ByteArray BuiltInHeaderTemplate(std::int32_t colors) {
  ByteArray header(kBmpHeaderSize, 0);
  header[0] = 'B';
  header[1] = 'M';
  PutLE(&header[14], 40, 4);  // BITMAPINFOHEADER size
  PutLE(&header[26], 1, 2);   // planes
  // Bits per pixel: 4 bits index 16 colours, 8 bits index 256.
  PutLE(&header[28], colors == 16 ? 4 : 8, 2);
  PutLE(&header[46], static_cast<std::uint32_t>(colors), 4);  // colours used
  return header;
}

const ByteArray& HeaderTemplates::For(std::int32_t colors) {
  std::optional<ByteArray>& slot = colors == 16 ? header16_ : header256_;
  // `colors` must be 16 or 256, as other values have no template name. A load that throws leaves
  // the slot empty, so the next call tries again.
  if (!slot) slot = LoadTemplate(*HeaderTemplateName(colors), colors);
  return *slot;
}

}  // namespace pluckor
