#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace pluckor::hardening {

// Runs each test in a fresh temporary directory, which is also the working
// directory that the commands read and write names in, and removes it after.
class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

}  // namespace pluckor::hardening
