// Scans any bytes as either archive layout. The scan must end normally or
// with a failure that names the file, and must read the file exactly as it
// lies on disk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/scan.h"
#include "commands/scan_command.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& name = pluckor::fuzz::WriteScratchArchive(data, size);

  pluckor::PlainTextureList list;
  pluckor::ArchiveBytes archive;
  const pluckor::Outcome outcome = pluckor::ScanArchive(name, list, archive);
  if (outcome.failed() && outcome.message.find(name) == std::string::npos) std::abort();
  if (archive.isOpen()) {
    const pluckor::ByteArray held = archive.Read(0, archive.size());
    if (!std::equal(held.begin(), held.end(), data + 1, data + size)) std::abort();
  }
  return 0;
}
