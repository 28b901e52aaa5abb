#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/outcome.h"
#include "tests/fixture/archive_builder.h"
#include "tests/fixture/archive_spec.h"
#include "tests/support/archive_of.h"
#include "tests/support/files.h"
#include "tests/support/recording_messages.h"
#include "tests/support/scratch_folder.h"

namespace pluckor::test_support {

// An archive recipe with `textures` in one section and every other section empty.
fixture::ArchiveSpec OneSection(fixture::Layout layout, int section, std::vector<fixture::TextureSpec> textures);

// A scan of an archive file in the working folder.
struct Scanned {
  Outcome outcome;
  PlainTextureList list;
  ArchiveBytes archive;
};
Scanned Scan(const std::string& name);

// Writes the built archive under its layout's name, then scans it.
Scanned WriteAndScan(const fixture::BuiltArchive& built, fixture::Layout layout);

// The bytes of one texture record as the generator lays it out.
ByteArray RecordOf(const fixture::TextureSpec& texture);

// A row as the scan would make it, from its text and its six values.
TextureRow Row(std::string text, std::int32_t filesize, std::int32_t offset, std::int32_t width, std::int32_t height,
               std::int32_t clutOffset, std::int32_t colors);

}  // namespace pluckor::test_support
