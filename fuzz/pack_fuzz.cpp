// Applies a texture pack of any content (see pack_input.h) to the CH.PAC in
// the folder that the environment variable PLUCKOR_FUZZ_FIXTURES names
// (scripts/fuzz.sh sets it).
// Whatever the input, the archive keeps its length and no byte outside the
// listed rows' record bodies (Offset + 64 to Offset + Filesize - 1) changes;
// a refused pack changes nothing.

#include <zip.h>

#include <algorithm>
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
#include "fuzz/pack_input.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/silent_messages.h"
#include "texture/bmp_header.h"

namespace {

using pluckor::ByteArray;

const std::string kPackName = "pack.zip";

// LLVMFuzzerInitialize fills both members once and the runs then read them. They have the same
// length, so one index serves for a byte and for its permission.
struct Fixture {
  ByteArray archive;
  std::vector<bool> writable;  // per archive byte: inside some listed row's record body
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// pack.json and one PNG file, zipped.
ByteArray ZipOf(const std::uint8_t* manifest, std::size_t manifestSize, const std::uint8_t* png, std::size_t pngSize) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (zip == nullptr) std::abort();
  // zip_close gives up the archive's reference to the buffer source. This extra reference keeps
  // the buffer alive so that the finished zip can be read back from it, and zip_source_free below
  // releases it.
  zip_source_keep(buffer);
  const struct {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
  } entries[] = {{"pack.json", manifest, manifestSize}, {pluckor::fuzz::kPackInputPng.c_str(), png, pngSize}};
  for (const auto& entry : entries) {
    // The last argument 0 leaves the memory with the caller. libzip reads it during zip_close, so
    // manifest and png must stay valid until then.
    zip_source_t* source = zip_source_buffer(zip, entry.data, entry.size, 0);
    if (source == nullptr || zip_file_add(zip, entry.name, source, 0) < 0) std::abort();
  }
  if (zip_close(zip) != 0) std::abort();
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_open(buffer) != 0 || zip_source_stat(buffer, &stat) != 0) std::abort();
  ByteArray bytes(stat.size);
  if (zip_source_read(buffer, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) std::abort();
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

// Exits with a message, for a setup that cannot be used. The runs call std::abort instead, which
// the fuzzer reports as a crash.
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
    const std::int64_t offset = row.offset;
    for (std::int64_t at = std::max<std::int64_t>(offset + kRecordHeaderSize, 0);
         at < std::min<std::int64_t>(offset + row.filesize, size); ++at) {
      fixture.writable[static_cast<std::size_t>(at)] = true;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pluckor;
  const Fixture& fixture = TheFixture();
  // An earlier run may have changed the archive, so this one starts from an empty folder and a new
  // copy of the fixture.
  fuzz::EnterEmptyScratchFolder();
  file_access::WriteNew(kChArchiveName, fixture.archive);
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    fuzz::WriteScratchFile(kPackName, data + 1, size - 1);
  } else {
    const std::uint8_t* end = data + size;
    // For the bytes 1, '{', '}', 0, 'P' the split is at index 3, which gives a manifest of 2 bytes
    // and a PNG of 1. Without a zero byte the whole rest is the manifest and the PNG is empty.
    const std::uint8_t* split = std::find(data + 1, end, 0);
    const std::uint8_t* png = split == end ? end : split + 1;
    file_access::WriteNew(kPackName, ZipOf(data + 1, static_cast<std::size_t>(split - data - 1), png,
                                           static_cast<std::size_t>(end - png)));
  }

  PlainTextureList list;
  ArchiveBytes scanned;
  if (ScanArchive(kChArchiveName, list, scanned).failed()) std::abort();
  pluckor::fuzz::SilentMessages messages;
  const Outcome outcome = ApplyTexturePack(list, scanned, kPackName, messages);
  // Read from disk again rather than taken from the scanned bytes, so that the comparison sees
  // what was really written.
  const ByteArray after = file_access::ReadWhole(kChArchiveName);
  if (after.size() != fixture.archive.size()) std::abort();
  for (std::size_t at = 0; at < after.size(); ++at) {
    // After a refusal a difference at any position aborts. After a success a difference aborts
    // unless the map marks its position as writable.
    if (after[at] != fixture.archive[at] && (outcome.failed() || !fixture.writable[at])) std::abort();
  }
  return 0;
}
