// Applies a texture pack of any content to the CH.PAC in the folder that the
// environment variable PLUCKOR_FUZZ_FIXTURES names (scripts/fuzz.sh sets it).
// Whatever the input, the archive keeps its length and no byte outside the
// listed rows' record bodies (Offset + 64 to Offset + Filesize - 1) changes;
// a refused pack changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "archive/file_access.h"
#include "archive/scan.h"
#include "commands/apply_command.h"
#include "commands/scan_command.h"
#include "fuzz/scratch_folder.h"
#include "texture/bmp_header.h"
#include "texture/row_values.h"

namespace {

using pluckor::ByteArray;

const std::string kPackName = "pack.zip";

struct Fixture {
  ByteArray archive;
  std::vector<bool> writable;  // per archive byte: inside some listed row's record body
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

class IgnoreMessages : public pluckor::Messages {
 public:
  void Inform(const std::string&) override {}
  bool ConfirmOkCancel(const std::string&) override { return true; }
};

[[noreturn]] void Refuse(const std::string& why) {
  std::cerr << "fuzz_pack: " << why << '\n';
  std::exit(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace pluckor;
  const char* folder = std::getenv("PLUCKOR_FUZZ_FIXTURES");
  if (folder == nullptr) Refuse("set PLUCKOR_FUZZ_FIXTURES to a folder that pluckor-forge --small wrote");
  Fixture& fixture = TheFixture();
  fixture.archive = file_access::ReadWhole((std::filesystem::path(folder) / kChArchiveName).string());
  fuzz::EnterEmptyScratchFolder();
  file_access::WriteNew(kChArchiveName, fixture.archive);
  PlainTextureList list;
  ArchiveBytes scanned;
  const Outcome scan = ScanArchive(kChArchiveName, list, scanned);
  if (scan.failed() || list.RowCount() == 0) Refuse("the fixture archive lists no rows: " + scan.message);
  const auto size = static_cast<std::int64_t>(fixture.archive.size());
  fixture.writable.assign(fixture.archive.size(), false);
  for (const TextureRow& row : list.rows()) {
    const std::int64_t offset = RowValue(row, kOffset);
    for (std::int64_t at = std::max<std::int64_t>(offset + kRecordHeaderSize, 0);
         at < std::min<std::int64_t>(offset + RowValue(row, kFilesize), size); ++at) {
      fixture.writable[static_cast<std::size_t>(at)] = true;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pluckor;
  const Fixture& fixture = TheFixture();
  fuzz::EnterEmptyScratchFolder();
  file_access::WriteNew(kChArchiveName, fixture.archive);
  fuzz::WriteScratchFile(kPackName, data, size);

  PlainTextureList list;
  ArchiveBytes scanned;
  if (ScanArchive(kChArchiveName, list, scanned).failed()) std::abort();
  IgnoreMessages messages;
  const Outcome outcome = ApplyTexturePack(list, scanned, kPackName, messages);
  const ByteArray after = file_access::ReadWhole(kChArchiveName);
  if (after.size() != fixture.archive.size()) std::abort();
  for (std::size_t at = 0; at < after.size(); ++at) {
    if (after[at] != fixture.archive[at] && (outcome.failed() || !fixture.writable[at])) std::abort();
  }
  return 0;
}
