#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pluckor::test_support {

// Runs a test in a fresh empty folder: chdirs in on construction, back out
// and removes the folder on destruction, since the commands write relative
// to the working directory.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return folder_; }
  // The names of the files in the folder, sorted.
  std::vector<std::string> Files() const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

}  // namespace pluckor::test_support
