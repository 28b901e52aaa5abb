#pragma once

#include <string>

#include "archive/byte_array.h"
#include "archive/file_identity.h"
#include "archive/outcome.h"
#include "archive/texture_list.h"

namespace pluckor {

// The archive exactly as the last scan read it. The preview and the export
// take texture bytes from here; the import and the alpha change write to the
// file on disk, so this copy keeps showing the archive as it was scanned.
struct ArchiveBytes {
  std::string name;  // the name the scan was given
  ByteArray bytes;
  FileIdentity identity;  // the file as the scan found it
};

inline const std::string kChArchiveName = "CH.PAC";
inline const std::string kCh2ArchiveName = "CH2.PAC";

// Only these two exact, case-sensitive names have a known layout.
bool IsKnownArchiveName(const std::string& name);

// Empties `list`, loads the archive named `archiveName` whole into `archive`
// and appends one row per texture, in walk order. A name other than "CH.PAC"
// or "CH2.PAC" loads the file but lists nothing. When the file cannot be read
// or the walk leads outside it, the scan stops with a failure that names the
// file, the section and the position; the rows appended before it are kept.
Outcome ScanArchive(const std::string& archiveName, TextureList& list, ArchiveBytes& archive);

}  // namespace pluckor
