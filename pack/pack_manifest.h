#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pluckor {

inline const std::string kPackFormat = "pluckor-pack";
inline constexpr int kPackVersion = 1;
// The manifest's entry in the pack's zip file.
inline const std::string kManifestEntry = "pack.json";

// One changed row: where its record lies, the numbers it must keep, the PNG
// entry that holds its new texture and the CRC-32 of its whole record before
// and after the change.
struct PackRow {
  std::string name;
  std::int64_t offset = 0;
  std::int32_t filesize = 0;
  std::int32_t width = 0;
  std::int32_t length = 0;
  std::int32_t colors = 0;
  std::string file;
  std::uint32_t originalCrc32 = 0;
  std::uint32_t crc32 = 0;
};

struct PackManifest {
  std::string archive;  // "CH.PAC" or "CH2.PAC"
  std::vector<PackRow> rows;
};

// Reads pack.json's text. Refuses, with a FailureError naming `packName`
// and what is wrong, anything but a manifest of this format and version:
// malformed JSON, a missing or mistyped field, an unknown format, a higher
// version, a file name that is not a plain one, a row or a file named twice.
PackManifest ParseManifest(std::string_view json, const std::string& packName);
// The same, read from `json` as it comes, never held whole.
PackManifest ParseManifest(std::istream& json, const std::string& packName);

// A name with no folder in it: not empty, no "/", "\" or NUL, not "." or "..".
bool IsPlainEntryName(std::string_view name);
// A plain name, or two joined by one "/": a file inside one folder.
bool IsPackEntryName(std::string_view name);

// The CRC-32 that a manifest records of a whole record, and its text:
// "0a1b2c3d".
std::uint32_t RecordCrc32(std::span<const std::uint8_t> record);
std::string Crc32Text(std::uint32_t crc);

// The name a manifest gives an archive: "CH.PAC" or "CH2.PAC" for a name of
// either layout in any letter case, any other name as it is.
std::string ManifestArchiveName(const std::string& archiveName);

}  // namespace pluckor
