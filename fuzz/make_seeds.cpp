// pluckor-fuzz-seeds FIXTURE_FOLDER SEED_FOLDER
//
// Turns the archives that pluckor-forge --small writes into seed inputs for
// the fuzz targets: SEED_FOLDER/scan and SEED_FOLDER/export get each archive
// behind its layout byte, SEED_FOLDER/preview each texture record,
// SEED_FOLDER/import the exported BMP and PNG of each texture of CH.PAC
// behind the row and mode bytes that fuzz_import reads (and, for the first
// texture, its PNG with an empty private chunk and a small zlib bomb),
// SEED_FOLDER/journal the undo journals of alpha changes to CH.PAC, and
// SEED_FOLDER/pack a texture pack of such a change, whole and as its first
// row's manifest and picture (see pack_input.h).

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/scan.h"
#include "commands/alpha_command.h"
#include "commands/command_rows.h"
#include "commands/export_command.h"
#include "commands/pack_command.h"
#include "commands/scan_command.h"
#include "fuzz/import_input.h"
#include "fuzz/pack_input.h"
#include "fuzz/silent_messages.h"
#include "pack/pack_manifest.h"
#include "pack/pack_manifest_text.h"
#include "pack/pack_zip_reader.h"
#include "tests/fixture/hostile_png.h"
#include "texture/bmp_header.h"
#include "texture/bmp_writer.h"
#include "texture/png_codec.h"
#include "texture/png_export.h"

namespace {

namespace fs = std::filesystem;
using pluckor::ByteArray;

void WriteSeed(const fs::path& folder, const std::string& name, const ByteArray& prefix, const ByteArray& body) {
  ByteArray seed = prefix;
  seed.insert(seed.end(), body.begin(), body.end());
  pluckor::file_access::WriteNew((folder / name).string(), seed);
}

void WriteSeedsOf(const std::string& name, std::uint8_t selector, const fs::path& seeds) {
  pluckor::PlainTextureList list;
  pluckor::ArchiveBytes archive;
  const pluckor::Outcome scan = pluckor::ScanArchive(name, list, archive);
  if (scan.failed()) throw pluckor::FailureError({name, std::nullopt, scan.message});
  const ByteArray bytes = archive.Read(0, archive.size());
  WriteSeed(seeds / "scan", name, {selector}, bytes);
  WriteSeed(seeds / "export", name, {selector}, bytes);
  for (int number = 1; number <= list.RowCount(); ++number) {
    const pluckor::TextureRecord record = pluckor::TextureRecord::Read(archive, list.Row(number));
    const std::int32_t colors = record.placement().colors;
    const std::string seedName = name + "-" + std::to_string(number);
    WriteSeed(seeds / "preview", seedName, {}, ByteArray(record.bytes().begin(), record.bytes().end()));
    if (name == pluckor::fuzz::kImportArchiveName && pluckor::HeaderTemplateName(colors)) {
      const ByteArray bmp = pluckor::BuildExportedBmp(record, pluckor::BuiltInHeaderTemplate(colors));
      WriteSeed(seeds / "import", seedName, pluckor::fuzz::ImportInputPrefix(number - 1, false), bmp);
      const ByteArray pngPrefix = pluckor::fuzz::ImportInputPrefix(number - 1, false, true);
      const ByteArray png = pluckor::BuildExportedPng(record);
      WriteSeed(seeds / "import", seedName + "-png", pngPrefix, png);
      if (number == 1) {
        WriteSeed(seeds / "import", seedName + "-png-empty-chunk", pngPrefix,
                  pluckor::fixture::WithChunkAfterHeader(png, pluckor::kArchiveAlphaChunk, {}));
        const pluckor::TexturePlacement& texture = record.placement();
        WriteSeed(seeds / "import", seedName + "-png-bomb", pngPrefix,
                  pluckor::fixture::InflatingPng(texture.width, texture.height, 4));
      }
    }
  }
}

// Journals of one and of two commands, made by changing the alpha of a copy
// of CH.PAC in the seed folder, which is removed again.
void WriteJournalSeeds(const fs::path& seeds) {
  const fs::path work = seeds / "journal-work";
  fs::create_directories(work);
  fs::copy_file(pluckor::kChArchiveName, work / pluckor::kChArchiveName);
  const fs::path fixtures = fs::current_path();
  fs::current_path(work);
  pluckor::PlainTextureList list;
  pluckor::ArchiveBytes archive;
  const pluckor::Outcome scan = pluckor::ScanArchive(pluckor::kChArchiveName, list, archive);
  if (scan.failed()) throw pluckor::FailureError({pluckor::kChArchiveName, std::nullopt, scan.message});
  pluckor::fuzz::SilentMessages messages;
  const char* const names[] = {"one-command", "two-commands"};
  for (int command = 0; command < 2; ++command) {
    std::vector<int> rows = pluckor::AllRows(list);
    if (command == 1) rows.erase(rows.begin());
    const pluckor::Outcome alpha =
        pluckor::ChangePaletteAlpha(list, rows, command == 0 ? "11" : "22", archive, messages);
    if (alpha.failed()) throw pluckor::FailureError({pluckor::kChArchiveName, std::nullopt, alpha.message});
    WriteSeed(seeds / "journal", names[command], {},
              pluckor::file_access::ReadWhole(pluckor::kChArchiveName + ".undo"));
  }
  // The archive now differs from the fixture in every row's alpha.
  const pluckor::Outcome pack =
      pluckor::CreateTexturePack(list, archive, (fixtures / pluckor::kChArchiveName).string(), "pack.zip", messages);
  if (pack.failed()) throw pluckor::FailureError({"pack.zip", std::nullopt, pack.message});
  WriteSeed(seeds / "pack", "alpha", {0}, pluckor::file_access::ReadWhole("pack.zip"));
  // Its first row alone, as manifest text and picture.
  const pluckor::PackZipReader zip = pluckor::PackZipReader::Open("pack.zip");
  const ByteArray json = zip.ReadEntry(pluckor::kManifestEntry, 1 << 20, "the manifest");
  pluckor::PackManifest manifest =
      pluckor::ParseManifest(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()), "pack.zip");
  manifest.rows.resize(1);
  const ByteArray png = zip.ReadEntry(manifest.rows[0].file, 1 << 20, "the texture");
  manifest.rows[0].file = pluckor::fuzz::kPackInputPng;
  const std::string text = pluckor::ManifestJson(manifest);
  ByteArray seed(text.begin(), text.end());
  seed.push_back(0);
  seed.insert(seed.end(), png.begin(), png.end());
  WriteSeed(seeds / "pack", "alpha-row", {1}, seed);
  fs::current_path(fixtures);
  fs::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pluckor-fuzz-seeds FIXTURE_FOLDER SEED_FOLDER\n";
    return 2;
  }
  try {
    const fs::path seeds = fs::absolute(argv[2]);
    for (const char* target : {"scan", "export", "preview", "import", "journal", "pack"}) {
      fs::create_directories(seeds / target);
    }
    fs::current_path(argv[1]);
    WriteSeedsOf(pluckor::kChArchiveName, 0, seeds);
    WriteSeedsOf(pluckor::kCh2ArchiveName, 1, seeds);
    WriteJournalSeeds(seeds);
  } catch (const std::exception& error) {
    std::cerr << "pluckor-fuzz-seeds: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
