/*
 * Sets up what the command tests share: a scratch folder for each test, a small archive in it, a
 * file that refuses writes, and a list with a selection. The archive writer and the read-only
 * guard work on the current folder, so they count on SetUp having entered the scratch folder
 * first.
 */
#include "tests/hardening/support.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "archive/file_access.h"
#include "tests/fixture/canned_archives.h"

namespace pluckor::hardening {

void InScratchDirectory::SetUp() { folder_.emplace(); }

void InScratchDirectory::TearDown() { folder_.reset(); }

std::string LayoutTestName(const ::testing::TestParamInfo<fixture::Layout>& info) {
  return info.param == fixture::Layout::kCh ? "CH" : "CH2";
}

fixture::BuiltArchive WriteSmallArchive(fixture::Layout layout) {
  fixture::BuiltArchive built = fixture::Build(fixture::SmallFixture(layout));
  file_access::WriteNew(fixture::ArchiveName(layout), built.bytes);
  return built;
}

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (::geteuid() != 0) return;
  // The user nobody must be able to enter and list the folder. Both modes are changed while still
  // root, before the switch below.
  fs::permissions(".", fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  if (::seteuid(kNobody) != 0) throw std::system_error(errno, std::generic_category(), "seteuid");
  actsAsNobody_ = true;
}

ReadOnlyFile::~ReadOnlyFile() {
  // A destructor must not throw, and going on as nobody would spoil the tests that follow.
  if (actsAsNobody_ && ::seteuid(0) != 0) std::abort();
}

ChosenRows ListOf(const std::vector<TextureRow>& rows, const std::vector<int>& selected) {
  ChosenRows chosen{{}, selected};
  for (const TextureRow& row : rows) chosen.list.Append(row);
  return chosen;
}

}  // namespace pluckor::hardening
