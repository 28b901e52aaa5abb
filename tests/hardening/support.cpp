#include "tests/hardening/support.h"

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

PlainTextureList ListOf(const std::vector<TextureRow>& rows, const std::vector<int>& selected) {
  PlainTextureList list;
  for (const TextureRow& row : rows) list.Append(row);
  for (const int number : selected) list.Select(number);
  return list;
}

}  // namespace pluckor::hardening
