/*
 * Gives a test its own working folder under the system's temporary folder and takes it away again.
 * The working directory belongs to the whole process, so two of these must not overlap on
 * different threads.
 */
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "archive/native_path.h"

namespace pluckor::test_support {
namespace {

// A folder of a name no other test picked: create_directory refuses one that
// exists, as mkdtemp does.
std::filesystem::path MakeFreshFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pluckor-test-" + std::to_string(random() % 1'000'000'000'000));
    std::error_code error;
    // A taken name and a failed creation both give false, and either leads to another try.
    if (std::filesystem::create_directory(folder, error)) return folder;
  }
  throw std::runtime_error("cannot make a scratch folder");
}

}  // namespace

ScratchFolder::ScratchFolder() : previous_(std::filesystem::current_path()), folder_(MakeFreshFolder()) {
  std::filesystem::current_path(folder_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Left first, since some systems refuse to remove a folder in use. Errors are ignored because a
  // destructor must not throw.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> ScratchFolder::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(Utf8Path(entry.path().filename()));
  // The iterator gives entries in no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pluckor::test_support
