// Damages a small archive of each layout one byte at a time, over its header,
// its section table, one section's route and texture table and that table's
// first record header, setting each byte to 0, to 0xFF and to its inverse;
// then cuts the archive at many lengths. After each damage the scan, a
// preview of every row and an export of every row must each end normally or
// with a failure that names the file concerned, and the printed list must
// hold exactly the rows the scan listed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "archive/scan.h"
#include "commands/export_command.h"
#include "commands/list_command.h"
#include "commands/preview_command.h"
#include "commands/scan_command.h"
#include "tests/hardening/support.h"
#include "tests/support/files.h"
#include "texture/preview_pixels.h"

namespace pluckor::hardening {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

struct Region {
  const char* what;
  std::int64_t first;
  std::int64_t end;
  bool read;  // false for bytes that the scan never reads
};

std::int64_t SectionTableEnd(const fixture::BuiltArchive& built) {
  return fixture::kSectionTablePosition + 4 * (std::int64_t{built.bytes[fixture::kSectionCountPosition]} + 1);
}

// The header and section table, then the route and texture table of the
// first section that holds textures, and its first record's header.
std::vector<Region> SweptRegions(const fixture::BuiltArchive& built) {
  std::size_t section = 0;
  while (built.records[section].empty()) ++section;
  const auto textures = static_cast<std::int64_t>(built.records[section].size());
  const std::int64_t textureTableEnd =
      *built.tables[section] + fixture::kTableHeaderSize + fixture::kTableEntrySize * textures;
  const std::int64_t record = built.records[section].front();
  return {
      {"the header before the section count", 0, fixture::kSectionCountPosition, false},
      {"the section count", fixture::kSectionCountPosition, fixture::kSectionCountPosition + 1, true},
      {"the bytes after the section count", fixture::kSectionCountPosition + 1, fixture::kSectionTablePosition, false},
      {"the section table", fixture::kSectionTablePosition, SectionTableEnd(built), true},
      {"a section's route and texture table", built.sectionBases[section], textureTableEnd, true},
      {"a record header", record, record + fixture::kRecordHeaderSize, true},
  };
}

// The damaged values of a byte: 0, 0xFF and its inverse, each once, none
// equal to the byte itself.
std::set<std::uint8_t> Damages(std::uint8_t byte) {
  std::set<std::uint8_t> values = {0x00, 0xFF, static_cast<std::uint8_t>(~byte)};
  values.erase(byte);
  return values;
}

// How often each step ended normally and with a failure.
struct Tally {
  int completed = 0;
  int failed = 0;
  void Count(const Outcome& outcome) { ++(outcome.failed() ? failed : completed); }
};

// The rows as pluckor-cli list prints them, the captions first.
std::string TabSeparated(const std::vector<TextureRow>& rows) {
  std::string text;
  for (const char* caption : kColumnCaptions) text += std::string(text.empty() ? "" : "\t") + caption;
  text += '\n';
  for (const TextureRow& row : rows) {
    text += row.text;
    for (int item = kFilesize; item <= kColors; ++item) text += "\t" + std::to_string(row.Value(SubItem(item)));
    text += '\n';
  }
  return text;
}

class Sweep {
 public:
  explicit Sweep(const std::string& name) : name_(name) {}

  struct Result {
    std::vector<TextureRow> rows;
    bool allCompleted;
  };

  // Scans the archive file as it now lies on disk, previews every row and
  // exports every row.
  Result RunEveryStep(const std::string& damage) {
    PlainTextureList list;
    ArchiveBytes archive;
    const Outcome scan = ScanArchive(name_, list, archive);
    Expect(scan, HasSubstr(name_), "the scan", damage);
    scans.Count(scan);
    // pluckor-cli list prints what the scan lists, and fails as it does.
    const ListedText listed = ListArchiveRows(name_);
    EXPECT_EQ(listed.text, TabSeparated(list.rows())) << damage;
    EXPECT_EQ(listed.outcome.message, scan.message) << damage;
    bool previewsCompleted = true;
    for (const TextureRow& row : list.rows()) {
      const Outcome preview = PreviewRow(row, archive, pane_);
      previewsCompleted = previewsCompleted && !preview.failed();
      Expect(preview, HasSubstr(name_), "the preview of " + row.text, damage);
      previews.Count(preview);
    }
    RecordingMessages messages;
    const Outcome exported = Shown(messages, ExportAll(list, archive, messages));
    Expect(exported, AnyOf(HasSubstr(name_), HasSubstr(".bmp")), "the export", damage);
    exports.Count(exported);
    return {list.rows(), !scan.failed() && !exported.failed() && previewsCompleted};
  }

  Tally scans;
  Tally previews;
  Tally exports;

 private:
  template <typename Matcher>
  static void Expect(const Outcome& outcome, const Matcher& namesTheFile, const std::string& step,
                     const std::string& damage) {
    EXPECT_NE(outcome.kind, Outcome::Kind::kCancelled) << step << " with " << damage;
    if (outcome.failed()) {
      EXPECT_THAT(outcome.message, namesTheFile) << step << " with " << damage;
    }
  }

  std::string name_;
  PixelSurface pane_{441, 393, 0xFFFFFF};
};

std::string Hex(std::uint8_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[value >> 4], kDigits[value & 15]};
}

using CorruptionSweepTest = PerLayout;

TEST_P(CorruptionSweepTest, EveryDamagedByteEndsNormallyOrWithANamedFailure) {
  const fixture::BuiltArchive built = WriteSmallArchive(layout());
  const std::string name = archiveName();
  Sweep sweep(name);
  int damaged = 0;
  for (const Region& region : SweptRegions(built)) {
    for (std::int64_t at = region.first; at < region.end; ++at) {
      const std::uint8_t original = built.bytes[static_cast<std::size_t>(at)];
      for (const std::uint8_t value : Damages(original)) {
        test_support::OverwriteFile(name, at, {value});
        const std::string damage = region.what + std::string(": byte ") + std::to_string(at) + " set to " + Hex(value);
        const Sweep::Result result = sweep.RunEveryStep(damage);
        if (!region.read) {
          EXPECT_EQ(result.rows, built.rows) << "the scan read an unread byte: " << damage;
        }
        test_support::OverwriteFile(name, at, {original});
        ++damaged;
        if (HasFailure()) return;
      }
    }
  }
  std::cout << name << ": " << damaged << " damaged archives; the scan refused " << sweep.scans.failed
            << ", previews refused " << sweep.previews.failed << ", exports refused " << sweep.exports.failed << '\n';
  // Each step met damage that it had to refuse, and damage that it got past.
  for (const Tally* tally : {&sweep.scans, &sweep.previews, &sweep.exports}) {
    EXPECT_GT(tally->failed, 0);
    EXPECT_GT(tally->completed, 0);
  }
}

TEST_P(CorruptionSweepTest, EveryCutEndsNormallyOrWithANamedFailure) {
  const fixture::BuiltArchive built = WriteSmallArchive(layout());
  const std::string name = archiveName();
  const auto size = static_cast<std::int64_t>(built.bytes.size());
  // Every length through the section table, then one every 97 bytes, then
  // the last few.
  std::set<std::int64_t> lengths;
  for (std::int64_t length = 0; length <= SectionTableEnd(built); ++length) lengths.insert(length);
  for (std::int64_t length = 0; length < size; length += 97) lengths.insert(length);
  for (std::int64_t length = size - 70; length < size; ++length) lengths.insert(length);

  // A cut into any record must make some step fail; a cut after the last
  // record's end loses nothing that a step reads.
  std::int64_t recordsEnd = 0;
  for (const TextureRow& row : built.rows) {
    recordsEnd = std::max(recordsEnd, std::int64_t{row.offset} + row.filesize);
  }

  Sweep sweep(name);
  for (const std::int64_t length : lengths) {
    file_access::WriteNew(name, ByteArray(built.bytes.begin(), built.bytes.begin() + length));
    const std::string cut = "the archive cut to " + std::to_string(length) + " bytes";
    EXPECT_EQ(sweep.RunEveryStep(cut).allCompleted, length >= recordsEnd) << cut;
    if (HasFailure()) return;
  }
  std::cout << name << ": " << lengths.size() << " cut lengths; the scan refused " << sweep.scans.failed << '\n';
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, CorruptionSweepTest, ::testing::ValuesIn(fixture::kLayouts), LayoutTestName);

}  // namespace
}  // namespace pluckor::hardening
