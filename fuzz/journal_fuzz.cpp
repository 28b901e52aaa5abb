// Takes any bytes as the undo journal of the fixture CH.PAC (from the folder
// that PLUCKOR_FUZZ_FIXTURES names) and undoes from it until it refuses.
// Whatever the journal holds, nothing crashes, the archive keeps its length,
// and a command written after it is undone exactly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/in_place_write.h"
#include "archive/scan.h"
#include "archive/undo.h"
#include "fuzz/scratch_folder.h"

namespace {

using pluckor::ByteArray;

const std::string kArchive = "CH.PAC";

ByteArray& Fixture() {
  static ByteArray archive;
  return archive;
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
  fuzz::WriteScratchFile(kArchive + ".undo", data, size);

  UndoAll();
  const ByteArray undone = file_access::ReadWhole(kArchive);
  if (undone.size() != fixture.size()) std::abort();

  // A new command goes on from whatever the journal left.
  fuzz::WriteScratchFile(kArchive + ".undo", data, size);
  ArchiveBytes scanned = ArchiveBytes::Open(kArchive);
  try {
    WriteRecordPatches(scanned, "alpha", {{"0_fuzz", 2052, ByteArray(8, 0x5A)}});
  } catch (const FailureError&) {
    return 0;  // a file that is not a journal is left alone
  }
  RestoreLastCommand(kArchive);
  if (file_access::ReadWhole(kArchive) != undone) std::abort();
  return 0;
}
