// Imports a BMP or PNG file of any content and length over one row of a
// fixture archive: the CH.PAC in the folder that the environment variable
// PLUCKOR_FUZZ_FIXTURES names (scripts/fuzz.sh sets it). Whatever the input, the archive keeps its
// length and no byte outside the row's record body, Offset + 64 to
// Offset + Filesize - 1, changes; a failed import changes nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "archive/file_access.h"
#include "archive/scan.h"
#include "commands/import_command.h"
#include "commands/scan_command.h"
#include "fuzz/import_input.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/silent_messages.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"

namespace {

using pluckor::ByteArray;

// The archive's bytes and the rows scanned from them, filled once by LLVMFuzzerInitialize; each
// input starts from them and is compared with them.
struct Fixture {
  ByteArray archive;
  pluckor::PlainTextureList list;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// Exits with a message instead of aborting, as abort is kept for an import that breaks a promise.
[[noreturn]] void Refuse(const std::string& why) {
  std::cerr << "fuzz_import: " << why << '\n';
  std::exit(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("PLUCKOR_FUZZ_FIXTURES");
  if (folder == nullptr) Refuse("set PLUCKOR_FUZZ_FIXTURES to a folder that pluckor-forge --small wrote");
  Fixture& fixture = TheFixture();
  const std::string name = pluckor::fuzz::kImportArchiveName;
  fixture.archive = pluckor::file_access::ReadWhole((std::filesystem::path(folder) / name).string());
  pluckor::fuzz::EnterEmptyScratchFolder();
  pluckor::file_access::WriteNew(name, fixture.archive);
  pluckor::ArchiveBytes scanned;
  const pluckor::Outcome scan = pluckor::ScanArchive(name, fixture.list, scanned);
  if (scan.failed() || fixture.list.RowCount() == 0) Refuse("the fixture archive lists no rows: " + scan.message);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pluckor;
  // Both control bytes are read below; an input of exactly two bytes goes on with an empty image
  // file.
  if (size < fuzz::kImportPrefixSize) return 0;
  const Fixture& fixture = TheFixture();
  const ByteArray& before = fixture.archive;
  const std::string& name = fuzz::kImportArchiveName;
  fuzz::EnterEmptyScratchFolder();
  file_access::WriteNew(name, fixture.archive);

  // A copy, so that a changed filesize stays out of the fixture's list. With 5 rows, a first byte
  // of 7 picks row 1 + 7 % 5 = 3.
  TextureRow row = fixture.list.Row(1 + data[0] % fixture.list.RowCount());
  const std::size_t bmpSize = size - fuzz::kImportPrefixSize;
  // An image of 100 bytes makes the Filesize 110, whatever room the archive has at that offset.
  if (data[1] & 1) row.filesize = static_cast<std::int32_t>(bmpSize + 10);
  const ImageFormat format = data[1] & 2 ? ImageFormat::kPng : ImageFormat::kBmp;
  // The row stands alone in this list, so it is number 1 both for its file name and for the
  // import, whichever row was picked.
  PlainTextureList selection;
  selection.Append(row);
  fuzz::WriteScratchFile(RowFileNames(selection, FileExtension(format)).For(1), data + fuzz::kImportPrefixSize,
                         bmpSize);

  pluckor::fuzz::SilentMessages messages;
  ArchiveBytes scanned = ArchiveBytes::Open(name);
  const Outcome outcome = ImportSelected(selection, {1}, scanned, messages, format);
  const ByteArray after = file_access::ReadWhole(name);
  // Comes before the range comparison, which uses `end` as a position in both arrays and so needs
  // them equally long.
  if (after.size() != before.size()) std::abort();
  if (outcome.failed()) {
    if (after != before) std::abort();
    return 0;
  }
  // The sums are made in 64 bits so that large values do not wrap. An offset of 2048 and a
  // Filesize of 1088 give 2112 and 3136: bytes 2112 to 3135 may change.
  const std::int64_t first = std::int64_t{row.offset} + kRecordHeaderSize;
  const std::int64_t end = std::int64_t{row.offset} + row.filesize;
  // A success reported for a record that does not lie within the archive is an error in itself,
  // and the iterators below need these bounds.
  if (first < 0 || end < first || end > static_cast<std::int64_t>(after.size())) std::abort();
  if (!std::equal(after.begin(), after.begin() + first, before.begin()) ||
      !std::equal(after.begin() + end, after.end(), before.begin() + end)) {
    std::abort();
  }
  return 0;
}
