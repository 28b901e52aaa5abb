/*
 * Wraps the fixture generator and the engine's scan into single calls for the tests. The caller
 * builds a recipe from OneSection, and WriteAndScan writes the result under its layout's name in
 * the working folder and scans it into a Scanned that the caller owns.
 */
#include "tests/engine/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "archive/file_access.h"
#include "commands/scan_command.h"

namespace pluckor::test_support {

fixture::ArchiveSpec OneSection(fixture::Layout layout, int section, std::vector<fixture::TextureSpec> textures) {
  fixture::ArchiveSpec recipe;
  recipe.layout = layout;
  // The sections before the chosen one stay empty, so its number is its index: section 4 makes a
  // list of five.
  recipe.sections.resize(static_cast<std::size_t>(section) + 1);
  recipe.sections.back().textures = std::move(textures);
  return recipe;
}

Scanned Scan(const std::string& name) {
  Scanned scanned;
  scanned.outcome = ScanArchive(name, scanned.list, scanned.archive);
  return scanned;
}

Scanned WriteAndScan(const fixture::BuiltArchive& built, fixture::Layout layout) {
  WriteFile(fixture::ArchiveName(layout), built.bytes);
  return Scan(fixture::ArchiveName(layout));
}

ByteArray RecordOf(const fixture::TextureSpec& texture) {
  const fixture::BuiltArchive built = fixture::Build(OneSection(fixture::Layout::kCh2, 0, {texture}));
  const auto record = built.bytes.begin() + built.records[0][0];
  // The length comes from the picture's own data, so a filesize set in the recipe does not change
  // it.
  const auto length = static_cast<std::int64_t>(fixture::kRecordHeaderSize + texture.pixels.size() +
                                                texture.palette.size());
  return ByteArray(record, record + length);
}

TextureRow Row(std::string text, std::int32_t filesize, std::int32_t offset, std::int32_t width, std::int32_t height,
               std::int32_t clutOffset, std::int32_t colors) {
  return {std::move(text), filesize, offset, width, height, clutOffset, colors};
}

}  // namespace pluckor::test_support
