#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "tests/support/recording_messages.h"
#include "tests/support/scratch_folder.h"
#include "tests/fixture/archive_builder.h"
#include "tests/fixture/layout_tables.h"

namespace pluckor::hardening {

// Runs each test in a fresh temporary directory, which is also the working
// directory that the commands read and write names in, and removes it after.
class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& directory() const { return folder_->path(); }

 private:
  std::optional<test_support::ScratchFolder> folder_;
};

// The same, once per archive layout.
class PerLayout : public InScratchDirectory, public ::testing::WithParamInterface<fixture::Layout> {
 protected:
  fixture::Layout layout() const { return GetParam(); }
  std::string archiveName() const { return fixture::ArchiveName(GetParam()); }
};

// "CH" or "CH2", for the names of parameterised tests.
std::string LayoutTestName(const ::testing::TestParamInfo<fixture::Layout>& info);

using test_support::RecordingMessages;
using test_support::Shown;

// Makes a file read-only for the rest of the scope. Root may write any file
// whatever its mode, so a test run as root meanwhile acts as the user nobody.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

 private:
  bool actsAsNobody_ = false;
};

// Builds the small fixture archive of `layout` and writes it into the
// working directory under its archive name.
fixture::BuiltArchive WriteSmallArchive(fixture::Layout layout);

// A list holding `rows`, and the numbers (from 1) of those a command acts on.
struct ChosenRows {
  PlainTextureList list;
  std::vector<int> numbers;
};
ChosenRows ListOf(const std::vector<TextureRow>& rows, const std::vector<int>& selected);

}  // namespace pluckor::hardening
