/*
 * Makes texture packs from a modded CH.PAC, applies them to other copies, refreshes edited ones
 * and feeds in malformed ones, checking the messages and the bytes left on disk. The TexturePack
 * fixture supplies untouched bytes, modded bytes and an undo journal, and its helpers scan CH.PAC
 * anew for each command, so that list and file agree. Zips are built and read through libzip or
 * patched byte by byte, apart from the pack code under test. Two tests run the manifest parser and
 * the entry-name check on text alone. Paths are relative to a ScratchFolder, which must exist
 * first.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "commands/alpha_command.h"
#include "commands/apply_command.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/pack_command.h"
#include "commands/refresh_command.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "pack/pack_manifest.h"
#include "pack/pack_manifest_text.h"
#include "pack/pack_zip_writer.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"
#include "tests/support/pack_schema.h"
#include "texture/png_codec.h"

namespace pluckor {
namespace {

namespace fs = std::filesystem;
using fixture::Layout;
using fixture::Pattern;
using nlohmann::json;
using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::WriteFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Zip files for the tests, through libzip directly, so that what a test
// checks never goes through the pack's own reader or writer.
struct ZipEntry {
  std::string name;
  ByteArray bytes;
  // False stores the bytes as they are. EntriesOf sets it for any method other than stored, so
  // entries read from a zip can go back into ZipOf and keep their kind.
  bool deflate = false;
};

// Builds the zip in memory: libzip writes into a buffer source when the archive is closed, and the
// finished bytes are then read back out of that buffer. An entry that cannot be added fails the
// calling test without stopping it.
ByteArray ZipOf(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // zip_close gives up the archive's reference to the buffer. This extra one keeps the buffer
  // alive to be read afterwards, and zip_source_free at the end releases it.
  zip_source_keep(buffer);
  for (const ZipEntry& entry : entries) {
    // The final 0 leaves the data with the caller, and libzip reads it when the zip is closed, so
    // the entries must neither change nor go away before then.
    zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
    // Without the overwrite flag libzip refuses a second entry of the same name, so a zip with two
    // equal names has to be made by patching the finished bytes.
    const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    EXPECT_GE(index, 0) << entry.name;
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(zip), 0);
  zip_stat_t stat;
  zip_source_open(buffer);
  zip_source_stat(buffer, &stat);
  ByteArray bytes(stat.size);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

std::vector<ZipEntry> EntriesOf(const ByteArray& file) {
  zip_error_t error;
  zip_error_init(&error);
  // The source points into file without copying it, so file has to outlive the zip; the entries
  // are copied out before the return.
  zip_source_t* source = zip_source_buffer_create(file.data(), file.size(), 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  EXPECT_NE(zip, nullptr);
  std::vector<ZipEntry> entries;
  // A file that is no zip fails the expectation above, which does not end the function, so the
  // null test turns it into an empty list.
  for (zip_int64_t k = 0; zip != nullptr && k < zip_get_num_entries(zip, 0); ++k) {
    zip_stat_t stat;
    zip_stat_index(zip, static_cast<zip_uint64_t>(k), 0, &stat);
    // The buffer gets the size that the zip declares, and the read below must fill it exactly.
    ZipEntry entry{stat.name, ByteArray(stat.size), stat.comp_method != ZIP_CM_STORE};
    zip_file_t* opened = zip_fopen_index(zip, static_cast<zip_uint64_t>(k), 0);
    EXPECT_EQ(zip_fread(opened, entry.bytes.data(), entry.bytes.size()), static_cast<zip_int64_t>(stat.size));
    zip_fclose(opened);
    entries.push_back(std::move(entry));
  }
  if (zip != nullptr) zip_discard(zip);
  return entries;
}

// Sets the uncompressed size that the local and the central header of entry
// `name` declare, leaving its data as it is.
void DeclareSize(ByteArray& zip, const std::string& name, std::uint32_t size) {
  // Zip headers hold their numbers low byte first, so a size of 16 is written as 16, 0, 0, 0.
  const auto put = [&](std::size_t at) {
    for (int k = 0; k < 4; ++k) zip[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
  };
  // Walks over byte positions and not over entries, as the headers are found by their signatures.
  // The bound leaves room for the longer central header of 46 bytes and the name, so no access
  // below passes the end.
  for (std::size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
    const bool local = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4;
    const bool central = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2;
    // The name follows the fixed part of a header, 30 bytes in a local one and 46 in a central
    // one. The uncompressed size sits at 22 and 24 in the two.
    const std::size_t nameAt = at + (local ? 30 : 46);
    if ((local || central) && std::equal(name.begin(), name.end(), zip.begin() + static_cast<std::ptrdiff_t>(nameAt))) {
      put(at + (local ? 22 : 24));
    }
  }
}

// Gives every header of entry `from` the name `to`, of the same length.
void RenameEntry(ByteArray& zip, const std::string& from, const std::string& to) {
  // Replaces the bytes wherever they occur, in entry data as well, so the old name must be one
  // that no data holds. The equal length keeps the offsets in the central directory right, and
  // going on from the end of the copy keeps the search moving forward.
  for (auto at = zip.begin(); (at = std::search(at, zip.end(), from.begin(), from.end())) != zip.end();) {
    at = std::copy(to.begin(), to.end(), at);
  }
}

ByteArray BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Runs zlib's CRC-32 over one stretch of the bytes, starting from 0 as for a new sum. The stretch
// must lie within bytes.
std::uint32_t Crc32Of(const ByteArray& bytes, std::size_t first, std::size_t length) {
  return static_cast<std::uint32_t>(::crc32(0, bytes.data() + first, static_cast<uInt>(length)));
}

// The pack's zip file, written while its PNG files are asked for one at a
// time: a manifest of `rows` rows whose files hold their own numbers.
struct Asked {
  PackManifest manifest;
  std::vector<ByteArray> pngs;
  std::vector<std::size_t> asked;  // every row asked for, in turn

  // Row k gets offset 64 * k and a file of 100 + k bytes of the value k, so row 3 has 103 bytes of
  // 3. No two files are alike, so a swapped or cut one shows. They are no real PNG data, which
  // does for a writer that stores what it is given.
  explicit Asked(std::size_t rows) {
    manifest.archive = "CH.PAC";
    for (std::size_t k = 0; k < rows; ++k) {
      manifest.rows.push_back({"row" + std::to_string(k), 64 * static_cast<std::int64_t>(k), 64, 4, 4, 16,
                               "row" + std::to_string(k) + ".png", 1, 2});
      pngs.push_back(ByteArray(100 + k, static_cast<std::uint8_t>(k)));
    }
  }
  // `last` gives row `lastIndex`'s file instead.
  const ByteArray* Png(std::size_t index, const std::function<const ByteArray*()>& last = {},
                       std::size_t lastIndex = 0) {
    // Noted before anything can stop or throw, so the last number in asked is the row at which the
    // writer gave up. The pointer returned leads into pngs, which must not be resized while a
    // write runs.
    asked.push_back(index);
    if (last && index == lastIndex) return last();
    return &pngs[index];
  }
};

TEST(PackZipWriter, AsksForEachFileInRowOrderAndStoresEveryFile) {
  ScratchFolder folder;
  Asked files(9);
  ASSERT_TRUE(PackZipWriter("mod.zip", RowsOf(files.manifest), [&](std::size_t index) { return files.Png(index); }, 0).Write());
  // Sorted order still lets a file be asked for twice in a row; together with the nine different
  // numbers it shows that no row is skipped or returned to later.
  EXPECT_TRUE(std::ranges::is_sorted(files.asked));
  EXPECT_EQ(std::set<std::size_t>(files.asked.begin(), files.asked.end()).size(), 9u);
  const std::vector<ZipEntry> entries = EntriesOf(ReadFile("mod.zip"));
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries[0].name, "pack.json");
  EXPECT_TRUE(entries[0].deflate);
  EXPECT_EQ(json::parse(entries[0].bytes)["rows"].size(), 9u);
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(entries[k + 1].name, files.manifest.rows[k].file);
    EXPECT_EQ(entries[k + 1].bytes, files.pngs[k]);
    EXPECT_FALSE(entries[k + 1].deflate);
  }
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"mod.zip"});
}

TEST(PackZipWriter, AStopOrAFailureWhileWritingLeavesTheOldFileAndNothingElse) {
  // A null pointer is how the source of files asks for a stop, and Write then returns false; an
  // exception has to reach the caller with its reason.
  const std::vector<std::pair<std::string, std::function<const ByteArray*()>>> cases = {
      {"stopped", []() -> const ByteArray* { return nullptr; }},
      {"failed", []() -> const ByteArray* { throw FailureError({"CH.PAC", 64, "cannot read", "row3"}); }},
  };
  for (const auto& [what, last] : cases) {
    SCOPED_TRACE(what);
    ScratchFolder folder;
    WriteFile("mod.zip", BytesOf("an older pack"));
    Asked files(9);
    const auto write = [&] {
      // Row 5 gives the null or the exception, when the five files before it have already been
      // handed over.
      return PackZipWriter(
                 "mod.zip", RowsOf(files.manifest), [&](std::size_t index) { return files.Png(index, last, 5); }, 0)
          .Write();
    };
    if (what == "stopped") {
      EXPECT_FALSE(write());
    } else {
      try {
        write();
        ADD_FAILURE() << "no failure";
      } catch (const FailureError& error) {
        EXPECT_EQ(error.failure().reason, "cannot read");
      }
    }
    // No row after 5 was asked for, the older pack still has its bytes, and no temporary file is
    // left beside it.
    EXPECT_EQ(files.asked.back(), 5u);
    EXPECT_EQ(ReadFile("mod.zip"), BytesOf("an older pack"));
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"mod.zip"});
  }
}

// pack.json's text, to the byte: the same changes must give the same pack,
// whatever made its text.
TEST(PackManifestText, IsIndentedJsonWithTheFieldsInOrder) {
  PackManifest manifest{"CH.PAC", {}};
  EXPECT_EQ(ManifestJson(manifest), "{\n  \"format\": \"pluckor-pack\",\n  \"version\": 1,\n  \"archive\": \"CH.PAC\",\n"
                                    "  \"rows\": []\n}\n");
  // The name holds a quote, a backslash and a line break, which JSON must escape, and a two-byte
  // UTF-8 letter, which goes out as it is. The second row's offset is 2^33, more than 32 bits
  // hold, and its checksums 0 and 1 show the padding to eight digits.
  manifest.rows = {{"a\"b\\c\n\xc3\xa9", 4096, 1056, 32, 32, 16, "a\"b\\c\n\xc3\xa9.png", 0x0a1b2c3d, 0xffffffff},
                   {"two", 8589934592, 2, 0, 1, 256, "sub/two.png", 0, 1}};
  EXPECT_EQ(ManifestJson(manifest), R"({
  "format": "pluckor-pack",
  "version": 1,
  "archive": "CH.PAC",
  "rows": [
    {
      "name": "a\"b\\c\n)" "\xc3\xa9" R"(",
      "offset": 4096,
      "filesize": 1056,
      "width": 32,
      "length": 32,
      "colors": 16,
      "file": "a\"b\\c\n)" "\xc3\xa9" R"(.png",
      "original_crc32": "0a1b2c3d",
      "crc32": "ffffffff"
    },
    {
      "name": "two",
      "offset": 8589934592,
      "filesize": 2,
      "width": 0,
      "length": 1,
      "colors": 256,
      "file": "sub/two.png",
      "original_crc32": "00000000",
      "crc32": "00000001"
    }
  ]
}
)");
}

// The writer makes pack.json's text as libzip reads it, a few KiB at a time;
// what lands in the zip is the text whole, however the reads fall on its
// rows.
TEST(PackZipWriter, StoresTheManifestTextWhole) {
  ScratchFolder folder;
  Asked files(400);
  // Adds 0 to 96 quotes by offset, 64 for row 1 and 128 % 97 = 31 for row 2. Each becomes two
  // characters in the JSON text, so the rows differ in length and a read can end at different
  // places in them, even inside an escape.
  for (PackRow& row : files.manifest.rows) row.name += std::string(row.offset % 97, '"');
  ASSERT_TRUE(PackZipWriter("mod.zip", RowsOf(files.manifest), [&](std::size_t index) { return files.Png(index); }, 0).Write());
  const std::vector<ZipEntry> entries = EntriesOf(ReadFile("mod.zip"));
  ASSERT_EQ(entries.size(), 401u);
  EXPECT_EQ(entries[0].bytes, BytesOf(ManifestJson(files.manifest)));
  // Guards the test itself: a text that fitted into one read would never be cut between two.
  EXPECT_GT(entries[0].bytes.size(), 100'000u);
}

// Four textures of CH.PAC, 16 and 256 colours; an untouched copy of it; and
// the archive after three of them were imported edited.
class TexturePack : public testing::Test {
 protected:
  // Keeps the untouched bytes first, then exports the four rows, changes three of the files and
  // imports those, so that row 4 stays as it was. The import leaves CH.PAC.undo behind, which the
  // journal tests use and PackThenStartOver removes. A fatal failure here keeps GoogleTest from
  // running the test's body.
  void SetUp() override {
    test_support::Scanned scanned = test_support::WriteAndScan(
        fixture::Build(test_support::OneSection(Layout::kCh, 0,
                                                {fixture::Picture(Pattern::kGradient, "one", 16, 8, 256),
                                                 fixture::Picture(Pattern::kChecker, "two", 16, 16, 16),
                                                 fixture::Picture(Pattern::kRings, "three", 8, 8, 256),
                                                 fixture::Picture(Pattern::kStripes, "four", 8, 8, 16)})),
        Layout::kCh);
    ASSERT_EQ(scanned.list.RowCount(), 4);
    original_ = ReadFile("CH.PAC");
    WriteFile("untouched.pac", original_);
    RecordingMessages messages;
    ASSERT_FALSE(ExportAll(scanned.list, scanned.archive, messages).failed());
    for (int number = 1; number <= 3; ++number) {
      const std::string bmp = scanned.list.Row(number).text + ".bmp";
      ByteArray file = ReadFile(bmp);
      // Changing the last byte alone leaves the headers and sizes of the BMP file as the export
      // wrote them.
      file.back() ^= 0x5A;
      WriteFile(bmp, file);
    }
    // One import of three rows makes one command in the journal; the counts that the journal tests
    // expect build on that.
    ASSERT_FALSE(ImportSelected(scanned.list, {1, 2, 3}, scanned.archive, messages).failed());
    modded_ = ReadFile("CH.PAC");
    ASSERT_NE(modded_, original_);
    // Offsets and sizes in these rows are used on the original and the modded bytes alike, so the
    // import must leave each record in its place.
    rows_ = scanned.list.rows();
  }

  Outcome Pack(const std::string& original, const std::string& pack, RecordingMessages& messages) {
    // A fresh scan gives the command a list and an archive that match CH.PAC as it is now,
    // whatever the test did to the file before.
    test_support::Scanned scanned = test_support::Scan("CH.PAC");
    Outcome outcome = CreateTexturePack(scanned.list, scanned.archive, original, pack, messages);
    // Each pack that this helper manages to make is also held against the schema, where an empty
    // string means no complaint.
    if (!outcome.failed()) {
      EXPECT_EQ(test_support::PackSchemaComplaints(pack), "");
    }
    return outcome;
  }

  // Makes mod.zip, then turns CH.PAC into a fresh untouched copy, its own
  // bytes changed by `edit`, without a journal.
  void PackThenStartOver(const std::function<void(ByteArray&)>& edit = {}) {
    RecordingMessages messages;
    // The pack has to be made first, since it is the difference between untouched.pac and the
    // modded CH.PAC, which goes away just below.
    const Outcome outcome = Pack("untouched.pac", "mod.zip", messages);
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    ByteArray copy = original_;
    if (edit) edit(copy);
    // Removing the file first makes CH.PAC a new file instead of the old one rewritten. The
    // journal goes too, as its commands belong to the modded file.
    fs::remove("CH.PAC");
    fs::remove("CH.PAC.undo");
    WriteFile("CH.PAC", copy);
  }

  Outcome Apply(const std::string& pack, RecordingMessages& messages) {
    test_support::Scanned scanned = test_support::Scan("CH.PAC");
    return ApplyTexturePack(scanned.list, scanned.archive, pack, messages);
  }

  // Rows are numbered from 1 as in the commands, while the vector counts from 0, so 0 is no valid
  // number here.
  std::size_t OffsetOf(int number) const { return static_cast<std::size_t>(rows_[number - 1].offset); }
  std::size_t FilesizeOf(int number) const { return static_cast<std::size_t>(rows_[number - 1].filesize); }
  // Row `number`'s record in `into` as `from` holds it.
  void CopyRecord(int number, const ByteArray& from, ByteArray& into) const {
    // Copies filesize bytes at the row's own offset, the same place in both arrays, which
    // therefore have to be copies of one archive.
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(OffsetOf(number)), FilesizeOf(number),
                into.begin() + static_cast<std::ptrdiff_t>(OffsetOf(number)));
  }

  ScratchFolder folder_;
  ByteArray original_;
  ByteArray modded_;
  std::vector<TextureRow> rows_;
};

TEST_F(TexturePack, HoldsTheChangedRowsAsTheExportWritesThem) {
  RecordingMessages messages;
  const Outcome outcome = Pack("untouched.pac", "mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_EQ(outcome.message, "3 rows of CH.PAC packed into " + (folder_.path() / "mod.zip").string());

  // The PNG files that the export writes of the modded archive.
  test_support::Scanned scanned = test_support::Scan("CH.PAC");
  // Exporting the same archive as PNG gives the expected contents, so a pack and an export of one
  // texture must agree byte for byte.
  ASSERT_FALSE(ExportAll(scanned.list, scanned.archive, messages, ImageFormat::kPng).failed());
  const std::vector<ZipEntry> entries = EntriesOf(ReadFile("mod.zip"));
  // These are pack.json and three PNG files: row 4 is the same in both archives and gets no entry.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "pack.json");
  const json manifest = json::parse(entries[0].bytes);
  EXPECT_EQ(manifest["format"], "pluckor-pack");
  EXPECT_EQ(manifest["version"], 1);
  EXPECT_EQ(manifest["archive"], "CH.PAC");
  ASSERT_EQ(manifest["rows"].size(), 3u);
  for (int number = 1; number <= 3; ++number) {
    const json& row = manifest["rows"][static_cast<std::size_t>(number - 1)];
    const TextureRow& listed = rows_[static_cast<std::size_t>(number - 1)];
    SCOPED_TRACE(listed.text);
    EXPECT_EQ(row["name"], listed.text);
    EXPECT_EQ(row["offset"], listed.offset);
    EXPECT_EQ(row["filesize"], listed.filesize);
    EXPECT_EQ(row["width"], listed.width);
    EXPECT_EQ(row["length"], listed.height);
    EXPECT_EQ(row["colors"], listed.colors);
    EXPECT_EQ(row["file"], listed.text + ".png");
    char crc[9];
    // Both checksums run over the whole record in the archive, header included, and not over the
    // PNG file: original_crc32 over the untouched bytes, crc32 over the modded ones.
    std::snprintf(crc, sizeof crc, "%08x", Crc32Of(original_, OffsetOf(number), FilesizeOf(number)));
    EXPECT_EQ(row["original_crc32"], crc);
    std::snprintf(crc, sizeof crc, "%08x", Crc32Of(modded_, OffsetOf(number), FilesizeOf(number)));
    EXPECT_EQ(row["crc32"], crc);
    EXPECT_EQ(entries[static_cast<std::size_t>(number)].name, listed.text + ".png");
    EXPECT_EQ(entries[static_cast<std::size_t>(number)].bytes, ReadFile(listed.text + ".png"));
  }
}

// A stop, or an archive cut short, while the PNG files are made and written
// leaves no pack and no temporary file behind, and says so.
TEST_F(TexturePack, AStopOrAFailureWhileItsFilesAreWrittenWritesNothing) {
  // Acts from the first report of the write on: the reports start over
  // there.
  class DuringTheWrite : public RecordingMessages {
   public:
    explicit DuringTheWrite(bool stop) : stop_(stop) {}
    bool Progress(int done, int) override {
      // The count falls back when a new stage begins: after 1, 2, 3 a report of 1 is not above 3
      // and sets writing_, which then stays set. With last_ at 0 this needs a first report of at
      // least 1.
      writing_ = writing_ || done <= last_;
      last_ = done;
      // Empties the archive while the pack is being written, so that a later read finds it shorter
      // than its listing.
      if (writing_ && !stop_) fs::resize_file("CH.PAC", 0);
      return !(writing_ && stop_);
    }

   private:
    bool stop_;
    int last_ = 0;
    bool writing_ = false;
  };
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "cut short");
    // The round before may have emptied the archive, so each one begins with the whole file again;
    // the list of files is taken after this write.
    WriteFile("CH.PAC", modded_);
    DuringTheWrite messages(stop);
    const std::vector<std::string> before = folder_.Files();
    test_support::Scanned scanned = test_support::Scan("CH.PAC");
    const Outcome outcome = CreateTexturePack(scanned.list, scanned.archive, "untouched.pac", "mod.zip", messages);
    if (stop) {
      EXPECT_EQ(outcome.message, "Texture pack stopped: nothing was written.");
    } else {
      EXPECT_TRUE(outcome.failed());
      EXPECT_TRUE(Contains(outcome.message, "the archive was cut since it was listed")) << outcome.message;
    }
    EXPECT_EQ(folder_.Files(), before);
  }
}

// A row's file in the pack is the one the export gives it, also when that
// is not its name and ".png": a name shared by two rows, or with a slash.
TEST(TexturePackFiles, AreTheExportsNamesForRowsThatShareANameOrHoldASlash) {
  ScratchFolder folder;
  test_support::Scanned scanned = test_support::WriteAndScan(
      fixture::Build(test_support::OneSection(Layout::kCh, 0,
                                              {fixture::Picture(Pattern::kGradient, "twin", 8, 8, 256),
                                               fixture::Picture(Pattern::kChecker, "a/b", 8, 8, 16),
                                               fixture::Picture(Pattern::kRings, "twin", 8, 8, 16),
                                               fixture::Picture(Pattern::kStripes, "plain", 8, 8, 256)})),
      Layout::kCh);
  WriteFile("untouched.pac", ReadFile("CH.PAC"));
  RecordingMessages messages;
  // Changes all four rows in one go, so that each differs from the untouched copy and gets into
  // the pack.
  ASSERT_FALSE(ChangePaletteAlpha(scanned.list, {1, 2, 3, 4}, "40", scanned.archive, messages).failed());
  scanned = test_support::Scan("CH.PAC");
  const Outcome outcome = CreateTexturePack(scanned.list, scanned.archive, "untouched.pac", "mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  const std::vector<ZipEntry> entries = EntriesOf(ReadFile("mod.zip"));
  std::vector<std::string> names;
  for (const ZipEntry& entry : entries) names.push_back(entry.name);
  // The slash becomes an underscore, and the second texture of the same name gets ~2 before its
  // ending. Entries keep the order of the rows.
  EXPECT_EQ(names, (std::vector<std::string>{"pack.json", "0_twin.png", "0_a_b.png", "0_twin~2.png", "0_plain.png"}));
  const json manifest = json::parse(entries[0].bytes);
  for (std::size_t k = 1; k < names.size(); ++k) EXPECT_EQ(manifest["rows"][k - 1]["file"], names[k]);
}

// A pack killed before its rename left its temporary file beside it; the
// next pack of that name takes it away, and leaves other files' alone.
TEST_F(TexturePack, APackWrittenAgainRemovesWhatAKilledOneLeft) {
  // These have the pack's own name and a tail of six characters. The names in others belong to
  // another file or have a tail of five characters, and have to stay.
  const std::vector<std::string> theirs = {"mod.zip.tmp-a8ZQ0x", "mod.zip.tmp-000000"};
  const std::vector<std::string> others = {"other.zip.tmp-a8ZQ0x", "mod.zip.tmp-a8ZQ0", "one.png.tmp-a8ZQ0x"};
  for (const std::vector<std::string>* names : {&theirs, &others}) {
    for (const std::string& name : *names) WriteFile(name, ByteArray(100, 7));
  }
  RecordingMessages messages;
  const Outcome outcome = Pack("untouched.pac", "mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  for (const std::string& name : theirs) EXPECT_FALSE(fs::exists(name)) << name;
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(name)) << name;
}

// Cancel is heard while the pack's files are checked; once its rows are
// being written, the pack goes in whole.
TEST_F(TexturePack, ACancelOnceTheRowsAreBeingWrittenStillWritesThePackWhole) {
  PackThenStartOver();
  // Answers Cancel from the first report of the write on: the reports start
  // over there.
  class CancelsTheWrite : public RecordingMessages {
   public:
    bool Progress(int done, int) override {
      // A count that does not rise means that the next stage has begun. Until then the answer is
      // to go on, since a cancel during the checks would be obeyed.
      writing_ = writing_ || done <= last_;
      last_ = done;
      return !writing_;
    }

   private:
    int last_ = 0;
    bool writing_ = false;
  } messages;
  const Outcome outcome = Apply("mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_TRUE(outcome.message.starts_with("3 rows written into CH.PAC from mod.zip")) << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), modded_);
}

TEST_F(TexturePack, AppliedToAnUntouchedCopyGivesTheModdedBytesOnceAndOneUndoTakesItBack) {
  PackThenStartOver();
  RecordingMessages messages;
  Outcome outcome = Apply("mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_TRUE(outcome.message.starts_with("3 rows written into CH.PAC from mod.zip; undo journal CH.PAC.undo: 1 command, "))
      << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), modded_);

  // The rows now hold what the pack gives, so the second run writes nothing and records no
  // command. The single undo below proves it: with a second command in the journal, CH.PAC.undo
  // would still exist.
  outcome = Apply("mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_EQ(outcome.message, "Nothing written into CH.PAC: all 3 rows of mod.zip already applied");
  EXPECT_EQ(ReadFile("CH.PAC"), modded_);

  ASSERT_FALSE(UndoLastCommand("CH.PAC").failed());
  EXPECT_EQ(ReadFile("CH.PAC"), original_);
  EXPECT_FALSE(test_support::Exists("CH.PAC.undo"));
}

TEST_F(TexturePack, RowsAlreadyAppliedAreSkippedAndCounted) {
  // Row 2 gets its modded record beforehand, so two rows remain to be written and one is counted
  // as applied.
  PackThenStartOver([&](ByteArray& copy) { CopyRecord(2, modded_, copy); });
  RecordingMessages messages;
  const Outcome outcome = Apply("mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_TRUE(outcome.message.starts_with("2 rows written into CH.PAC from mod.zip (1 already applied); "))
      << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), modded_);
}

TEST_F(TexturePack, ARowChangedOtherwiseIsAConflictAndNothingIsWritten) {
  // One bit flipped 64 bytes into row 3's record makes it match neither the original nor the
  // packed texture. Rows 1 and 2 could be written, yet the conflict has to hold them back too.
  PackThenStartOver([&](ByteArray& copy) { copy[OffsetOf(3) + 64] ^= 1; });
  const ByteArray before = ReadFile("CH.PAC");
  RecordingMessages messages;
  const Outcome outcome = Apply("mod.zip", messages);
  ASSERT_TRUE(outcome.failed());
  EXPECT_TRUE(Contains(outcome.message, "row " + rows_[2].text + ": holds neither the texture mod.zip was made from"))
      << outcome.message;
  EXPECT_TRUE(Contains(outcome.message, "another mod or an edit changed it")) << outcome.message;
  EXPECT_TRUE(Contains(outcome.message, "Nothing was written into CH.PAC.")) << outcome.message;
  // The message is about the row in conflict, so the name of row 1, which still holds its
  // original, must not occur.
  EXPECT_FALSE(Contains(outcome.message, rows_[0].text)) << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), before);
  EXPECT_FALSE(test_support::Exists("CH.PAC.undo"));
}

TEST_F(TexturePack, IsRefusedWhenThereIsNothingToPackOrTheCopiesDoNotMatch) {
  WriteFile("same.pac", modded_);
  ByteArray wider = original_;
  // Row 2's Width, in its record's header, which the scan lists.
  wider[OffsetOf(2) + 32] = 8;
  WriteFile("other.pac", wider);
  const struct {
    const char* original;
    const char* pack;
    std::string reason;
  } cases[] = {
      {"same.pac", "mod.zip", "nothing to pack: CH.PAC and same.pac hold the same textures"},
      {"other.pac", "mod.zip",
       "at byte " + std::to_string(rows_[1].offset) + ": row " + rows_[1].text +
           ": its Width is 16, but 8 in other.pac"},
      {"missing.pac", "mod.zip", "missing.pac"},
      {"untouched.pac", "CH.PAC", "is CH.PAC itself"},
      {"untouched.pac", "untouched.pac", "is untouched.pac itself"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.original) + " -> " + test.pack);
    RecordingMessages messages;
    const Outcome outcome = Pack(test.original, test.pack, messages);
    ASSERT_TRUE(outcome.failed());
    EXPECT_TRUE(Contains(outcome.message, test.reason)) << outcome.message;
    EXPECT_FALSE(test_support::Exists("mod.zip"));
    // The last two cases name an input as the output. Both archives are therefore compared with
    // their old bytes, as a pack written there would replace them.
    EXPECT_EQ(ReadFile("CH.PAC"), modded_);
    EXPECT_EQ(ReadFile("untouched.pac"), original_);
  }
}

// What a hostile pack is made of: the good pack's manifest and PNG entries,
// changed by each case before they are zipped.
struct PackParts {
  json manifest;
  std::vector<ZipEntry> pngs;
  std::vector<ZipEntry> extra;

  // Writes the manifest from its JSON value on each call, so a case can change fields without
  // touching text. pack.json comes first and deflated, the PNG files keep their kind, and extra
  // entries follow.
  ByteArray Zip() const {
    std::vector<ZipEntry> entries{{"pack.json", BytesOf(manifest.dump()), true}};
    entries.insert(entries.end(), pngs.begin(), pngs.end());
    entries.insert(entries.end(), extra.begin(), extra.end());
    return ZipOf(entries);
  }
};

TEST_F(TexturePack, HostilePacksAreRefusedByNameAndChangeNothing) {
  PackThenStartOver();
  const ByteArray good = ReadFile("mod.zip");
  std::vector<ZipEntry> entries = EntriesOf(good);
  // The good pack is taken apart once: entry 0 is the manifest, and the others are the PNG files
  // in row order.
  const PackParts parts{json::parse(entries[0].bytes), {entries.begin() + 1, entries.end()}, {}};
  const std::string firstPng = parts.pngs[0].name;
  // Works on a copy, so the cases do not affect one another and each starts from the good pack.
  const auto changed = [&](const std::function<void(PackParts&)>& change) {
    PackParts copy = parts;
    change(copy);
    return copy.Zip();
  };
  // Takes any text, valid JSON or not, where changed can write only what a JSON value can hold.
  const auto withManifest = [&](const std::string& text) {
    return ZipOf({{"pack.json", BytesOf(text), true}, parts.pngs[0]});
  };
  const auto withEntry = [&](const std::string& name) {
    return changed([&](PackParts& p) { p.extra.push_back({name, {1, 2, 3}}); });
  };
  const auto firstRow = [&](const std::function<void(json&)>& change) {
    return changed([&](PackParts& p) { change(p.manifest["rows"][0]); });
  };
  ByteArray wrongCrc = parts.Zip();
  const ByteArray pngSignature = {0x89, 'P', 'N', 'G'};
  // The PNG files are stored, so their bytes stand in the zip unchanged and the first signature
  // found belongs to the first of them. The byte flipped 40 further on makes the data disagree
  // with the checksum that the zip keeps for the entry.
  const auto pngAt = std::search(wrongCrc.begin(), wrongCrc.end(), pngSignature.begin(), pngSignature.end());
  pngAt[40] ^= 0xFF;
  // ZipOf cannot add a name twice, so the extra entry goes in with one letter different and is
  // renamed afterwards to the same length.
  ByteArray twice = changed([](PackParts& p) { p.extra.push_back({"pack.jsoN", BytesOf("{}")}); });
  RenameEntry(twice, "pack.jsoN", "pack.json");
  ByteArray growing = parts.Zip();
  // The stored data keeps its full length while both headers now promise 16 bytes, so the reader
  // has to notice the surplus.
  DeclareSize(growing, firstPng, 16);
  const Rgba palette[4] = {};
  const std::uint8_t indices[4] = {};
  // A valid PNG of 2 by 2 pixels, where row 1 is 16 by 8: the picture is in order and its size
  // alone is wrong.
  const ByteArray tiny = EncodeIndexedPng({2, 2, 8, indices, palette, {}});
  // Stored, so that its text can be changed in the zip behind the CRC-32's
  // back: its first brace made a letter, or the archive it names another.
  const ByteArray manifestStored = ZipOf({{"pack.json", BytesOf(parts.manifest.dump()), false}, parts.pngs[0]});
  // The search starts 30 bytes in, after the fixed part of the local header, so the brace found is
  // the manifest's first.
  ByteArray manifestSpoiled = manifestStored;
  *std::find(manifestSpoiled.begin() + 30, manifestSpoiled.end(), '{') = 'x';
  ByteArray manifestRetold = manifestStored;
  // With the quote at index 0, index 6 is the last letter, so the text becomes CH.PAD. It is still
  // a well-formed manifest, so the checksum has to tell that it was changed.
  const std::string archiveName = "\"CH.PAC\"";
  *(std::search(manifestRetold.begin(), manifestRetold.end(), archiveName.begin(), archiveName.end()) + 6) = 'D';
  ByteArray manifestGrowing = parts.Zip();
  DeclareSize(manifestGrowing, "pack.json", 40);
  // Five thousand arrays inside one another are valid JSON, so the depth itself has to be refused.
  std::string deep(5000, '[');
  deep += std::string(5000, ']');

  const struct {
    const char* name;
    ByteArray pack;
    // The part of the message that tells this refusal from others, so a pack turned down at a
    // different check fails its case.
    std::string reason;
  } cases[] = {
      {"not a zip", BytesOf("this is a text file, not a zip file"), "not a texture pack"},
      {"truncated", ByteArray(good.begin(), good.end() - 30), "not a texture pack"},
      {"wrong CRC", wrongCrc, firstPng + ": CRC error"},
      {"no pack.json", changed([](PackParts& p) { p.manifest = nullptr; }), "pack.json: is not a JSON object"},
      {"missing pack.json", ZipOf(parts.pngs), "holds no pack.json"},
      {"malformed pack.json", withManifest("{\"format\": \"pluckor-pack\", "), "pack.json: is not valid JSON"},
      {"deep pack.json", withManifest(deep), "pack.json: nests deeper than a manifest does"},
      {"unknown format", changed([](PackParts& p) { p.manifest["format"] = "zip-mod"; }),
       "has the format \"zip-mod\", not \"pluckor-pack\""},
      {"higher version", changed([](PackParts& p) { p.manifest["version"] = 2; }),
       "is of version 2, made by a newer Pluckor"},
      {"entry two folders deep", withEntry("textures/old/readme.txt"),
       "\"textures/old/readme.txt\" is not a plain file name, nor one inside one folder"},
      {"folder entry that holds data", withEntry("textures/"), "the folder entry \"textures/\" holds data"},
      {"entry above the folder", withEntry("../readme.txt"), "\"../readme.txt\" is not a plain file name"},
      {"entry at an absolute path", withEntry("/tmp/readme.txt"), "\"/tmp/readme.txt\" is not a plain file name"},
      {"entry with a backslash", withEntry("..\\readme.txt"), "is not a plain file name"},
      {"two entries of one name", twice, "not a texture pack: two of its entries have the same name"},
      {"file named with a folder", firstRow([](json& row) { row["file"] = "../0_one.png"; }),
       "names the file \"../0_one.png\", not a plain name"},
      {"file the zip does not hold", firstRow([](json& row) { row["file"] = "missing.png"; }),
       "names missing.png for row " + rows_[0].text + ", but the zip file holds no such file"},
      {"PNG of the wrong size",
       changed([&](PackParts& p) { p.pngs[0].bytes = tiny; }), firstPng + " is 2 × 2"},
      {"declared zip bomb",
       changed([&](PackParts& p) { p.pngs[0] = {firstPng, ByteArray(8 << 20), true}; }),
       firstPng + " unpacks to more than the"},
      {"entry larger than declared", growing, firstPng + " unpacks to more bytes than its zip entry declares"},
      {"manifest bomb", withManifest(std::string(1 << 20, ' ') + "{}"), "pack.json unpacks to more than the"},
      // The entry's own fault is told, not the JSON it spoils.
      {"pack.json of a wrong CRC", manifestSpoiled, "pack.json: CRC error"},
      {"pack.json of a wrong CRC that is still a manifest", manifestRetold, "pack.json: CRC error"},
      {"pack.json larger than declared", manifestGrowing,
       "pack.json unpacks to more bytes than its zip entry declares"},
      {"more rows than the archive",
       changed([](PackParts& p) {
         // Adds two copies of row 1, one and two bytes further on and with file names of their
         // own, so neither counts as a repeat: 3 + 2 = 5 rows against the archive's 4.
         json& rows = p.manifest["rows"];
         for (int k = 1; k <= 2; ++k) {
           json row = rows[0];
           row["offset"] = row["offset"].get<int>() + k;
           row["file"] = "copy" + std::to_string(k) + ".png";
           rows.push_back(row);
         }
       }),
       "the pack has 5 rows, more than the 4 that CH.PAC holds"},
      {"pack for the other archive", changed([](PackParts& p) { p.manifest["archive"] = "CH2.PAC"; }),
       "a texture pack for CH2.PAC, not for CH.PAC"},
      {"row not in the archive", firstRow([](json& row) { row["offset"] = row["offset"].get<int>() + 4; }),
       "row " + rows_[0].text + " at offset " + std::to_string(OffsetOf(1) + 4) + " is not in CH.PAC"},
      {"row of another width", firstRow([](json& row) { row["width"] = 99; }),
       "row " + rows_[0].text + ": its Width is 99 in the pack, but 16 in the archive"},
      {"row named twice", changed([](PackParts& p) { p.manifest["rows"].push_back(p.manifest["rows"][0]); }),
       "is listed twice"},
      {"a field missing", firstRow([](json& row) { row.erase("offset"); }), "row 1 has no \"offset\""},
      {"a field of another type", firstRow([](json& row) { row["width"] = "16"; }),
       "row 1 \"width\" is not an integer"},
      {"a CRC-32 not in hex", firstRow([](json& row) { row["crc32"] = "a8760g20"; }), "not 8 hexadecimal digits"},
      {"a CRC-32 of 7 digits", firstRow([](json& row) { row["crc32"] = "a8760a2"; }), "not 8 hexadecimal digits"},
      {"a PNG that is not what the manifest promises", firstRow([](json& row) { row["crc32"] = "00000000"; }),
       "not the 00000000 that pack.json promises"},
  };
  // Taken before hostile.zip exists, so once that is removed again the folder must look the same,
  // without a journal or a temporary file.
  const std::vector<std::string> files = folder_.Files();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    WriteFile("hostile.zip", test.pack);
    RecordingMessages messages;
    const Outcome outcome = Apply("hostile.zip", messages);
    ASSERT_TRUE(outcome.failed());
    EXPECT_TRUE(outcome.message.starts_with("hostile.zip: ")) << outcome.message;
    EXPECT_TRUE(Contains(outcome.message, test.reason)) << outcome.message;
    EXPECT_EQ(ReadFile("CH.PAC"), original_);
    fs::remove("hostile.zip");
    EXPECT_EQ(folder_.Files(), files);
  }
}

}  // namespace
}  // namespace pluckor

namespace pluckor {
namespace {

// A pack whose PNG was edited after it was made: refresh makes pack.json
// promise what the PNG gives, and apply then writes that edit.
class RefreshedPack : public TexturePack {
 protected:
  Outcome Refresh(RecordingMessages& messages) {
    // CH.PAC is scanned anew, as the refresh checks its records against those the pack was made
    // from.
    test_support::Scanned scanned = test_support::Scan("CH.PAC");
    return RefreshTexturePack(scanned.list, scanned.archive, "mod.zip", messages);
  }

  // mod.zip with one pixel of its first PNG changed, as an editor saves it;
  // the picture it now holds.
  DecodedPicture EditFirstPng() {
    std::vector<ZipEntry> entries = EntriesOf(ReadFile("mod.zip"));
    DecodedPicture picture = ReadPng(entries[1].bytes, rows_[0].width, rows_[0].height);
    // Flipping the lowest bit moves one pixel to a neighbouring palette entry, 6 to 7 or 7 to 6.
    // Row 1 has 256 colours, so the new index is still one of them.
    picture.indices[0] = static_cast<std::uint8_t>(picture.indices[0] ^ 1);
    // The PNG is encoded again in full and the zip rebuilt around it with the old pack.json, whose
    // crc32 for row 1 therefore no longer fits.
    entries[1].bytes = EncodeIndexedPng({picture.width, picture.height, 8, picture.indices, picture.palette, {}});
    WriteFile("mod.zip", ZipOf(entries));
    return picture;
  }
};

TEST_F(RefreshedPack, ThenApplyGivesTheEditedPng) {
  PackThenStartOver();
  const DecodedPicture edited = EditFirstPng();
  const std::vector<ZipEntry> before = EntriesOf(ReadFile("mod.zip"));
  RecordingMessages messages;
  ASSERT_TRUE(Contains(Apply("mod.zip", messages).message, "the pack is damaged or was edited"));

  Outcome outcome = Refresh(messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_EQ(outcome.message, "mod.zip refreshed: 1 of its 3 rows changed (" + rows_[0].text +
                                 "); pack.json now promises what their PNG files give");
  EXPECT_EQ(test_support::PackSchemaComplaints("mod.zip"), "");
  const std::vector<ZipEntry> after = EntriesOf(ReadFile("mod.zip"));
  ASSERT_EQ(after.size(), before.size());
  json promised = json::parse(before[0].bytes);
  const json refreshed = json::parse(after[0].bytes);
  EXPECT_NE(refreshed["rows"][0]["crc32"], promised["rows"][0]["crc32"]);
  // Taking over the one new checksum and then comparing the whole manifests shows that no other
  // field changed, in this row or the others.
  promised["rows"][0]["crc32"] = refreshed["rows"][0]["crc32"];
  EXPECT_EQ(refreshed, promised) << "only the edited row's crc32 changes";
  for (std::size_t k = 1; k < after.size(); ++k) {
    EXPECT_EQ(after[k].name, before[k].name);
    EXPECT_EQ(after[k].bytes, before[k].bytes) << after[k].name;
  }
  // A second refresh finds the promises kept and has nothing to write.
  EXPECT_EQ(Refresh(messages).message,
            "mod.zip is up to date: the PNG files of its 3 rows give what pack.json promises; it was left as it was");

  outcome = Apply("mod.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  test_support::Scanned scanned = test_support::Scan("CH.PAC");
  ASSERT_FALSE(ExportSelected(scanned.list, {1}, scanned.archive, messages, ImageFormat::kPng).failed());
  // Compares palette indices and not PNG bytes: the edited pixel went through pack, archive and
  // export and must come out with the same index.
  EXPECT_EQ(ReadPng(ReadFile(rows_[0].text + ".png"), edited.width, edited.height).indices, edited.indices);
}

// Through a symbolic link, the pack the link names is refreshed in its
// folder, and the link stays.
TEST_F(RefreshedPack, ThroughALinkThePackItNamesIsRefreshed) {
  PackThenStartOver();
  EditFirstPng();
  fs::create_directory("packs");
  fs::rename("mod.zip", "packs/mod-2.zip");
  std::error_code noLinks;
  // The error_code form reports a system that forbids links without throwing, and the test is then
  // skipped instead of failed.
  fs::create_symlink("packs/mod-2.zip", "mod.zip", noLinks);
  if (noLinks) GTEST_SKIP() << "the system lets no test make a link";
  const ByteArray before = ReadFile("packs/mod-2.zip");
  RecordingMessages messages;
  const Outcome outcome = Refresh(messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_TRUE(outcome.message.starts_with("mod.zip refreshed: 1 of its 3 rows changed")) << outcome.message;
  // A refresh that replaced the name mod.zip itself would put a plain file where the link was and
  // leave the pack in its folder as it was.
  EXPECT_TRUE(fs::is_symlink("mod.zip"));
  EXPECT_EQ(fs::read_symlink("mod.zip"), "packs/mod-2.zip");
  EXPECT_NE(ReadFile("packs/mod-2.zip"), before);
  EXPECT_EQ(test_support::PackSchemaComplaints("packs/mod-2.zip"), "");
  // Counts the entries in packs: one means that no temporary file stayed beside the pack.
  EXPECT_EQ(std::distance(fs::directory_iterator("packs"), fs::directory_iterator()), 1);
  EXPECT_TRUE(Refresh(messages).message.starts_with("mod.zip is up to date")) << "the link's pack was written";
}

TEST_F(RefreshedPack, NeedsTheArchiveThePackWasMadeFromAndElseWritesNothing) {
  PackThenStartOver();
  EditFirstPng();
  // Row 1 now holds the modded record, and PackThenStartOver has removed the journal that could
  // have supplied the untouched one, so the refresh has nothing to work from.
  WriteFile("CH.PAC", modded_);
  const ByteArray pack = ReadFile("mod.zip");
  RecordingMessages messages;
  const Outcome outcome = Refresh(messages);
  ASSERT_TRUE(outcome.failed());
  EXPECT_TRUE(Contains(outcome.message, "row " + rows_[0].text + ": holds not the texture mod.zip was made from"))
      << outcome.message;
  EXPECT_TRUE(outcome.message.ends_with("mod.zip was left as it was.")) << outcome.message;
  EXPECT_EQ(ReadFile("mod.zip"), pack);
}

}  // namespace
}  // namespace pluckor

namespace pluckor {
namespace {

// Does what the fixture's Pack does without a second archive: the records from before the changes
// come out of CH.PAC.undo, which must lie beside CH.PAC.
Outcome PackFromJournal(const std::string& pack, RecordingMessages& messages) {
  test_support::Scanned scanned = test_support::Scan("CH.PAC");
  Outcome outcome = CreateTexturePackFromJournal(scanned.list, scanned.archive, pack, messages);
  if (!outcome.failed()) {
    EXPECT_EQ(test_support::PackSchemaComplaints(pack), "");
  }
  return outcome;
}

// The journal holds the import of rows 1 to 3 and, after it, an alpha change
// over rows 1 and 4: the bytes from before the import stand for rows 1 to 3,
// those from before the alpha for row 4.
TEST_F(TexturePack, APackFromTheJournalIsThePackFromAnUntouchedCopy) {
  RecordingMessages messages;
  {
    test_support::Scanned scanned = test_support::Scan("CH.PAC");
    // Row 1 has now been written twice, so the journal knows two earlier states of it. The pack
    // must use the older one, or its original_crc32 would be that of the imported record.
    ASSERT_FALSE(ChangePaletteAlpha(scanned.list, {1, 4}, "33", scanned.archive, messages).failed());
  }
  // Both packs are made from the same CH.PAC, so a difference between them would come from where
  // the earlier records were taken.
  ASSERT_FALSE(Pack("untouched.pac", "copy.zip", messages).failed());
  const Outcome outcome = PackFromJournal("journal.zip", messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_EQ(outcome.message, "4 rows of CH.PAC packed into " + (folder_.path() / "journal.zip").string() +
                                 "\nThe changes since CH.PAC.undo began: 2 commands.");
  // The same entries; only the times they were made at may differ.
  const std::vector<ZipEntry> fromJournal = EntriesOf(ReadFile("journal.zip"));
  const std::vector<ZipEntry> fromCopy = EntriesOf(ReadFile("copy.zip"));
  ASSERT_EQ(fromJournal.size(), fromCopy.size());
  for (std::size_t k = 0; k < fromCopy.size(); ++k) {
    EXPECT_EQ(fromJournal[k].name, fromCopy[k].name);
    EXPECT_EQ(fromJournal[k].bytes, fromCopy[k].bytes) << fromCopy[k].name;
  }
}

// An alpha change over row 4, cut from the journal as damaged, wrote outside
// the commands the journal keeps: the pack from the journal says that it
// leaves that row out, before the next command and after it, and a pack of
// nothing does not claim the archive untouched.
TEST_F(TexturePack, APackFromACutJournalSaysWhatTheCutCommandsWroteIsNotInIt) {
  RecordingMessages messages;
  const auto alpha = [&](int row, const std::string& value) {
    test_support::Scanned scanned = test_support::Scan("CH.PAC");
    ASSERT_FALSE(ChangePaletteAlpha(scanned.list, {row}, value, scanned.archive, messages).failed());
  };
  // Gives the names in the manifest's order, or an empty list if the zip has no pack.json.
  const auto packedRows = [] {
    for (const ZipEntry& entry : EntriesOf(ReadFile("journal.zip"))) {
      if (entry.name != "pack.json") continue;
      const json manifest = json::parse(entry.bytes);
      std::vector<std::string> names;
      for (const json& row : manifest["rows"]) names.push_back(row["name"]);
      return names;
    }
    return std::vector<std::string>{};
  };
  const std::string outside =
      " in CH.PAC.undo. CH.PAC was also written outside them (by commands cut from a damaged journal, or by another "
      "program): rows that only those writes changed are not in the pack.";
  alpha(4, "33");
  // One byte less leaves the last command incomplete, and cutting the damaged journal drops that
  // command. Its alpha change stays in CH.PAC, where no command accounts for row 4 any more.
  fs::resize_file("CH.PAC.undo", fs::file_size("CH.PAC.undo") - 1);
  ASSERT_FALSE(CutDamagedUndoJournal("CH.PAC").failed());
  // The first round packs with the import alone in the journal. The alpha at the end of a round
  // adds a command on row 1, so the second round counts two and the message after the loop three.
  // Row 1 is in the pack already, so the packed rows stay the same.
  for (const char* commands : {"1 command", "2 commands"}) {
    SCOPED_TRACE(commands);
    fs::remove("journal.zip");
    const Outcome outcome = PackFromJournal("journal.zip", messages);
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    EXPECT_EQ(outcome.message, "3 rows of CH.PAC packed into " + (folder_.path() / "journal.zip").string() +
                                   "\nThe changes of the " + commands + outside);
    EXPECT_EQ(packedRows(), (std::vector<std::string>{rows_[0].text, rows_[1].text, rows_[2].text}));
    alpha(1, "44");
  }

  // Another program puts the untouched bytes back.
  test_support::OverwriteFile("CH.PAC", 0, original_);
  fs::remove("journal.zip");
  EXPECT_EQ(PackFromJournal("journal.zip", messages).message,
            "nothing to pack: the rows that the 3 commands in CH.PAC.undo wrote hold what they held before; "
            "CH.PAC was also written outside them (by commands cut from a damaged journal, or by another program), "
            "which the journal cannot tell");
  EXPECT_FALSE(test_support::Exists("journal.zip"));
}

TEST_F(TexturePack, APackFromTheJournalNeedsAnIntactJournalOfThisArchive) {
  ByteArray damaged = ReadFile("CH.PAC.undo");
  // Flips a byte near the end and keeps the length, so the damage has to be found from the
  // content.
  damaged[damaged.size() - 3] ^= 0xFF;
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string reason;
  } cases[] = {
      {"no journal", [] { fs::remove("CH.PAC.undo"); }, "nothing to pack: CH.PAC.undo holds no command"},
      {"a damaged journal", [&] { WriteFile("CH.PAC.undo", damaged); }, "CH.PAC.undo is damaged at byte"},
      {"another file of the same name",
       [&] {
         WriteFile("copy.pac", modded_);  // while CH.PAC is there, so another inode
         // The bytes are those of the modded CH.PAC, so it is the identity of the file that tells
         // the two apart. The loop restores the journal but not CH.PAC, which is why this case
         // must stay last.
         fs::rename("copy.pac", "CH.PAC");
       },
       "CH.PAC: is not the file that \"import\" in CH.PAC.undo wrote into"},
  };
  const ByteArray journal = ReadFile("CH.PAC.undo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("CH.PAC.undo", journal);
    c.arrange();
    RecordingMessages messages;
    const Outcome outcome = PackFromJournal("journal.zip", messages);
    ASSERT_TRUE(outcome.failed());
    EXPECT_TRUE(Contains(outcome.message, c.reason)) << outcome.message;
    EXPECT_FALSE(test_support::Exists("journal.zip"));
  }
}

}  // namespace
}  // namespace pluckor

namespace pluckor {
namespace {

// A pack's entry is a plain file name, or one inside one folder: nothing
// that climbs out of the folder it is read into, or names a folder itself.
// The rows are read as the parser ends each one, their repeats found after
// the whole text; what is refused must still be the first fault a reader of
// the whole document, row after row, would meet.
TEST(PackManifest, RefusesTheFirstFaultInRowOrderWhetherReadWholeOrAsItComes) {
  // The extra text goes in after the complete set of fields, so a field named there appears twice
  // and its later value counts. This makes rows with a bad width, a file already used or the
  // record of row 1.
  const auto row = [](int k, const std::string& extra = "") {
    return "{\"name\": \"0_t" + std::to_string(k) + "\", \"offset\": " + std::to_string(64 * k) +
           ", \"filesize\": 1152, \"width\": 8, \"length\": 8, \"colors\": 256, \"file\": \"" +
           std::to_string(k) + ".png\", \"original_crc32\": \"f9252562\", \"crc32\": \"aa7def10\"" + extra + "}";
  };
  const auto manifest = [](const std::string& rows, const std::string& head = "\"format\": \"pluckor-pack\"") {
    return "{" + head + ", \"version\": 1, \"archive\": \"CH.PAC\", \"rows\": [" + rows + "]}";
  };
  const std::string badWidth = ", \"width\": \"8\"";
  const std::string fileOf1 = ", \"file\": \"1.png\"";
  const std::string recordOf1 = ", \"name\": \"0_t1\", \"offset\": 64";
  // Among the rows the earlier fault wins, whatever its kind, but a wrong format or text that is
  // not JSON is told instead of a row's fault. Where rows is given twice the later list counts,
  // and faults in the earlier one are dropped.
  const struct {
    const char* name;
    std::string text;
    std::string outcome;  // the reason, or the rows read
  } cases[] = {
      {"a malformed row before a repeat", manifest(row(1) + "," + row(2, badWidth) + "," + row(3, recordOf1)),
       "pack.json: row 2 \"width\" is not an integer"},
      {"a repeat before a malformed row", manifest(row(1) + "," + row(2, recordOf1) + "," + row(3, badWidth)),
       "pack.json: row 0_t1 at offset 64 is listed twice"},
      {"a file named twice before a repeated record",
       manifest(row(1) + "," + row(2, fileOf1) + "," + row(3, recordOf1)),
       "pack.json: the file 1.png is named by two rows"},
      {"a row repeated whole", manifest(row(1) + "," + row(2) + "," + row(1)),
       "pack.json: row 0_t1 at offset 64 is listed twice"},
      {"a row that is no object", manifest(row(1) + ", 7"), "pack.json: row 2 is not an object"},
      {"a malformed row of an unknown format", manifest(row(1, badWidth), "\"format\": \"zip\""),
       "pack.json: has the format \"zip\", not \"pluckor-pack\""},
      {"a malformed row, then text that is not JSON", manifest(row(1, badWidth)) + "}",
       "pack.json: is not valid JSON"},
      {"rows given twice, the later ones counting",
       manifest(row(1, badWidth)).insert(1, "\"rows\": [" + row(1) + "], "),
       "pack.json: row 1 \"width\" is not an integer"},
      {"rows given twice, the later good",
       "{\"rows\": [" + row(3) + "," + row(4, badWidth) + "], " + manifest(row(1) + "," + row(2)).substr(1),
       "rows 0_t1 0_t2"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::istringstream stream(test.text);
    // ParseManifest takes the whole text or a stream, and both ways have to end in the same
    // outcome. Reading uses the stream up, so each case makes its own.
    for (const auto& read : std::vector<std::function<PackManifest()>>{
             [&] { return ParseManifest(test.text, "p.zip"); }, [&] { return ParseManifest(stream, "p.zip"); }}) {
      std::string outcome;
      try {
        // Set before the read, so a good manifest yields a text such as rows 0_t1 0_t2, while an
        // exception replaces it with its reason.
        outcome = "rows";
        for (const PackRow& packed : read().rows) outcome += " " + packed.name;
      } catch (const FailureError& error) {
        outcome = error.failure().reason;
      }
      EXPECT_TRUE(outcome.starts_with(test.outcome)) << outcome;
    }
  }
}

// A slash passes only between two proper names, so a leading, trailing or second one is refused,
// as are dots standing alone for a folder, backslashes and zero bytes.
TEST(PackEntryName, OnlyPlainNamesAndOneFolderDeepPass) {
  using namespace std::string_view_literals;
  const struct {
    // The view carries its length, so the name with a zero byte inside reaches the check whole; as
    // a plain C string it would end at 3_face.
    std::string_view name;
    bool passes;
  } cases[] = {
      {"3_face.png", true}, {"textures/3_face.png", true}, {"", false},          {".", false},
      {"..", false},        {"../3_face.png", false},      {"textures/..", false}, {"./3_face.png", false},
      {"a/b/3_face.png", false}, {"/3_face.png", false},   {"textures/", false},   {"a\\3_face.png", false},
      {"3_face\0.png"sv, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPackEntryName(c.name), c.passes) << c.name;
}

}  // namespace
}  // namespace pluckor

namespace pluckor {
namespace {

// The modder's own archive serves as well, its undo journal holding the
// records the pack was made from.
TEST_F(RefreshedPack, TheJournalOfTheModdedArchiveStandsForTheUntouchedOne) {
  RecordingMessages messages;
  // CH.PAC stays modded here, unlike where the refresh is refused for lack of the original: the
  // import's journal is still there and gives the untouched record of row 1.
  ASSERT_FALSE(Pack("untouched.pac", "mod.zip", messages).failed());
  const DecodedPicture edited = EditFirstPng();
  const Outcome outcome = Refresh(messages);
  ASSERT_FALSE(outcome.failed()) << outcome.message;
  EXPECT_TRUE(outcome.message.starts_with("mod.zip refreshed: 1 of its 3 rows changed")) << outcome.message;
  // The refresh reads the archive and writes the pack, so CH.PAC must still hold the modded bytes.
  EXPECT_EQ(ReadFile("CH.PAC"), modded_);

  // Starts over by hand, as PackThenStartOver would make a new mod.zip in place of the refreshed
  // one.
  fs::remove("CH.PAC.undo");
  WriteFile("CH.PAC", original_);
  ASSERT_FALSE(Apply("mod.zip", messages).failed());
  test_support::Scanned scanned = test_support::Scan("CH.PAC");
  ASSERT_FALSE(ExportSelected(scanned.list, {1}, scanned.archive, messages, ImageFormat::kPng).failed());
  EXPECT_EQ(ReadPng(ReadFile(rows_[0].text + ".png"), edited.width, edited.height).indices, edited.indices);
}

}  // namespace
}  // namespace pluckor
