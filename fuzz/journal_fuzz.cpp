// Takes any bytes as the undo journal of the fixture CH.PAC (from the folder
// that PLUCKOR_FUZZ_FIXTURES names) and undoes from it until it refuses.
// Every entry head found in the input is first stamped with the scratch
// archive's device, inode and size, so that undo goes past its check of the
// file and into the rows. Whatever the journal holds, nothing crashes, the
// archive keeps its length, and after cutting the journal at any damage a
// command written after it is undone exactly.


#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/in_place_write.h"
#include "archive/journal_format.h"
#include "archive/scan.h"
#include "archive/undo.h"
#include "fuzz/scratch_folder.h"

namespace {

using pluckor::ByteArray;
using pluckor::GetLE;
using pluckor::PutLE;
namespace journal = pluckor::journal;

const std::string kArchive = "CH.PAC";

ByteArray& Fixture() {
  static ByteArray archive;
  return archive;
}

// Gives every head in `bytes` that names its own padding the archive's
// stamp, and the checksum that goes with it.
void Stamp(ByteArray& bytes, const journal::ArchiveStamp& stamp) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t at = 0; at + journal::kHeadFixedSize <= size; ++at) {
    if (std::memcmp(bytes.data() + at, journal::kEntryTag.data(), journal::kTagSize) != 0) continue;
    const std::int64_t padding = bytes[static_cast<std::size_t>(at + journal::kTagSize)];
    if (padding != journal::StatePadding(at)) continue;
    const std::int64_t stateAt = at + journal::kTagSize + 1 + padding;
    const std::int64_t fields = stateAt + journal::kStateSize;
    // device, inode, the archive's size and times, began, rows planned
    constexpr std::int64_t kCommandLengthAt = 2 * 8 + journal::kArchiveStateSize + 8 + 4;
    if (fields + kCommandLengthAt + 2 > size) continue;
    const std::int64_t commandLength = static_cast<std::int64_t>(GetLE(bytes.data() + fields + kCommandLengthAt, 2));
    const std::int64_t crcAt = fields + kCommandLengthAt + 2 + commandLength;
    if (crcAt + journal::kCrcSize > size) continue;
    ByteArray stamped;
    PutLE(stamped, stamp.device, 8);
    PutLE(stamped, stamp.inode, 8);
    journal::PutArchiveState(stamped, stamp.before);
    std::copy(stamped.begin(), stamped.end(), bytes.begin() + fields);
    std::uint32_t crc = journal::Crc32(0, bytes.data() + at, stateAt - at);
    crc = journal::Crc32(crc, bytes.data() + fields, crcAt - fields);
    ByteArray checksum;
    PutLE(checksum, crc, 4);
    std::copy(checksum.begin(), checksum.end(), bytes.begin() + crcAt);
  }
}

// Undoes until undo refuses; a journal can hold only so many commands.
void UndoAll() {
  for (int step = 0; step < 64; ++step) {
    try {
      pluckor::RestoreLastCommand(kArchive);
    } catch (const pluckor::FailureError&) {
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("PLUCKOR_FUZZ_FIXTURES");
  if (folder == nullptr) {
    std::cerr << "fuzz_journal: set PLUCKOR_FUZZ_FIXTURES to a folder that pluckor-forge --small wrote\n";
    std::exit(1);
  }
  Fixture() = pluckor::file_access::ReadWhole((std::filesystem::path(folder) / kArchive).string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pluckor;
  const ByteArray& fixture = Fixture();
  fuzz::EnterEmptyScratchFolder();
  fuzz::WriteScratchFile(kArchive, fixture.data(), fixture.size());
  ByteArray input(data, data + size);
  Stamp(input, journal::ArchiveStamp::Of(file_access::IdentityOf(kArchive)));
  fuzz::WriteScratchFile(kArchive + ".undo", input.data(), input.size());

  UndoAll();
  const ByteArray undone = file_access::ReadWhole(kArchive);
  if (undone.size() != fixture.size()) std::abort();

  // A new command goes on from whatever the journal left once it is cut at
  // its damage.
  fuzz::WriteScratchFile(kArchive + ".undo", input.data(), input.size());
  try {
    CutDamagedJournal(kArchive);
  } catch (const FailureError&) {
    return 0;  // a file that is not a journal is left alone
  }
  ArchiveBytes scanned = ArchiveBytes::Open(kArchive);
  try {
    WriteRecordPatches(scanned, "alpha", {{"0_fuzz", 2052, ByteArray(8, 0x5A)}});
  } catch (const FailureError&) {
    return 0;
  }
  RestoreLastCommand(kArchive);
  if (file_access::ReadWhole(kArchive) != undone) std::abort();
  return 0;
}
