#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pluckor::test_support {

// A tmpfs of `bytes` mounted on a fresh folder inside the working folder,
// which becomes the working folder until it goes, to run out of space on
// purpose. Where mounting is not allowed (no root, no mount namespace) it
// stays unmounted and says why; tests then skip.
class SmallDisk {
 public:
  explicit SmallDisk(std::int64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return whyNot_; }
  const std::filesystem::path& path() const { return path_; }

  // Fills what is left of the disk with one file, `name`.
  void Fill(const std::string& name) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace pluckor::test_support
