/*
 * Gives the process one temporary folder and makes it the working directory, so that files can be
 * written and opened by bare name. The first EnterEmptyScratchFolder creates it and later calls
 * clear it. WriteScratchFile does not enter the folder itself, so a call that does must come
 * first.
 */
#include "fuzz/scratch_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "archive/file_access.h"
#include "archive/scan.h"

namespace pluckor::fuzz {
namespace {

std::filesystem::path& ScratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

void RemoveScratchFolder() {
  // With an error code, a failed removal does not throw out of the exit handler.
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

void EnterEmptyScratchFolder() {
  std::filesystem::path& folder = ScratchFolder();
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pluckor-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
    folder = pattern;
    std::atexit(RemoveScratchFolder);
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

void WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  file_access::WriteNew(name, ByteArray(data, data + size));
}

const std::string& WriteScratchArchive(const std::uint8_t* data, std::size_t size) {
  EnterEmptyScratchFolder();
  const std::string& name = data[0] % 2 == 0 ? kChArchiveName : kCh2ArchiveName;
  WriteScratchFile(name, data + 1, size - 1);
  return name;
}

}  // namespace pluckor::fuzz
