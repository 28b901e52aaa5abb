/*
 * Backs a test fixture with its own mkdtemp folder, entered in SetUp and left again in TearDown.
 */
#include "tests/hardening/scratch_directory.h"

#include <stdlib.h>

#include <string>

namespace pluckor::hardening {

void InScratchDirectory::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pluckor-hardening-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  directory_ = pattern;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(directory_);
}

void InScratchDirectory::TearDown() {
  // Still empty if mkdtemp failed, so there is nothing to leave or remove.
  if (directory_.empty()) return;
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(directory_);
}

}  // namespace pluckor::hardening
