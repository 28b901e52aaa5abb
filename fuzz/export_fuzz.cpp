// Scans any bytes as either archive layout and exports every row it lists
// into the scratch folder. Both steps must end normally or with a failure;
// a completed export leaves one file of Filesize - 10 bytes per row.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "archive/scan.h"
#include "commands/export_command.h"
#include "commands/scan_command.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/silent_messages.h"
#include "texture/file_names.h"

namespace {

// The length each exported file must have; rows that share a name have
// numbered files of their own.
std::map<std::string, std::int64_t> ExpectedFiles(const pluckor::PlainTextureList& list) {
  const pluckor::RowFileNames names(list, ".bmp");
  std::map<std::string, std::int64_t> files;
  for (int number = 1; number <= list.RowCount(); ++number) {
    const pluckor::TextureRow& row = list.Row(number);
    if (row.colors == 256 || row.colors == 16) files[names.For(number)] = row.filesize - 10LL;
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& name = pluckor::fuzz::WriteScratchArchive(data, size);

  pluckor::PlainTextureList list;
  pluckor::ArchiveBytes archive;
  pluckor::ScanArchive(name, list, archive);
  pluckor::fuzz::SilentMessages messages;
  const pluckor::Outcome outcome = pluckor::ExportAll(list, archive, messages);
  if (outcome.failed() && outcome.message.empty()) std::abort();
  if (outcome.kind != pluckor::Outcome::Kind::kCompleted) return 0;
  for (const auto& [file, length] : ExpectedFiles(list)) {
    if (std::filesystem::file_size(file) != static_cast<std::uintmax_t>(length)) std::abort();
  }
  return 0;
}
