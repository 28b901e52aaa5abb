/*
 * Checks the little-endian number helpers and the whole-file loader against bytes written out by
 * hand. ReadLE takes the first and last position of a field, both included, and answers with a
 * signed 32-bit number or a FailureError. PutLE and GetLE take a width instead and are checked
 * with the expected bytes between them, so that two matching mistakes cannot cancel out. The
 * loader tests work on real files in a scratch folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "archive/byte_array.h"
#include "archive/failure.h"
#include "tests/engine/test_support.h"

namespace pluckor {
namespace {

using test_support::ReadFile;
using test_support::ScratchFolder;
using test_support::WriteFile;

struct FieldCase {
  ByteArray bytes;
  std::int64_t first;
  std::int64_t last;
  std::int32_t expected;
};

TEST(ReadLE, ReadsLittleEndianFieldsOfTwoAndFourBytes) {
  const FieldCase cases[] = {
      {{0x34, 0x12}, 0, 1, 0x1234},
      {{0x0A, 0x01}, 0, 1, 266},  // each byte keeps its leading zero digit
      {{0x00, 0x00, 0x01, 0x00}, 0, 3, 65536},
      {{0xFF, 0xFF}, 0, 1, 65535},
      {{0x78, 0x56, 0x34, 0x12}, 0, 3, 0x12345678},
      {{0x00, 0x00, 0x00, 0x80}, 0, 3, std::numeric_limits<std::int32_t>::min()},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0, 3, -1},
      {{0x99, 0x34, 0x12, 0x99}, 1, 2, 0x1234},  // only the named positions count
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(ReadLE(c.first, c.last, c.bytes), c.expected) << "field at " << c.first << ".." << c.last;
  }
}

TEST(ReadLE, FieldOutsideTheBufferThrows) {
  const ByteArray bytes(4, 0xEE);
  // With four bytes, {3, 4} starts inside and ends one past the last position. The pair at the top
  // of the 64-bit range catches a bounds check that computes last + 1 and overflows.
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {3, 4}, {4, 5}, {-1, 0}, {2, 5}, {std::numeric_limits<std::int64_t>::max() - 1, std::numeric_limits<std::int64_t>::max()}};
  for (const auto& [first, last] : ranges) {
    EXPECT_THROW(ReadLE(first, last, bytes), FailureError) << first << ".." << last;
  }
  EXPECT_THROW(ReadLE(0, 1, ByteArray{}), FailureError);
}

// The writer puts back what the reader reads, for every width the formats
// use, and appending writes the same bytes as writing in place.
TEST(GetLEAndPutLE, WriteAndReadTheSameBytes) {
  const struct {
    std::uint64_t value;
    int width;
    ByteArray bytes;
  } cases[] = {
      {0xAB, 1, {0xAB}},
      {0x1234, 2, {0x34, 0x12}},
      {0x80000001, 4, {0x01, 0x00, 0x00, 0x80}},
      {0x0102030405060708, 8, {8, 7, 6, 5, 4, 3, 2, 1}},
      {0x1FFFF, 2, {0xFF, 0xFF}},  // only the low bytes fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ByteArray appended = {0xEE};
    PutLE(appended, c.value, c.width);
    EXPECT_EQ(ByteArray(appended.begin() + 1, appended.end()), c.bytes);
    // A spare 0xEE on each side shows a write that strays past the width.
    ByteArray inPlace(static_cast<std::size_t>(c.width) + 2, 0xEE);
    PutLE(&inPlace[1], c.value, c.width);
    EXPECT_EQ(inPlace.front(), 0xEE);
    EXPECT_EQ(inPlace.back(), 0xEE);
    // Width 8 is taken apart because shifting a 64-bit one by 64 is undefined. For width 2 the
    // mask is 0xFFFF, so 0x1FFFF is expected back as 0xFFFF.
    EXPECT_EQ(GetLE(&inPlace[1], c.width), c.width == 8 ? c.value : c.value & ((std::uint64_t{1} << 8 * c.width) - 1));
  }
}

TEST(LoadWholeFile, ReplacesTheArrayWithTheFile) {
  ScratchFolder folder;
  ByteArray first(300);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i * 7);
  WriteFile("first.bin", first);
  WriteFile("second.bin", {1, 2, 3});

  ByteArray bytes;
  LoadWholeFile("first.bin", bytes);
  EXPECT_EQ(bytes, first);
  // Three bytes after 300: a load that kept the old tail would show here.
  LoadWholeFile("second.bin", bytes);
  EXPECT_EQ(bytes, (ByteArray{1, 2, 3}));
  WriteFile("empty.bin", {});
  LoadWholeFile("empty.bin", bytes);
  EXPECT_TRUE(bytes.empty());
}

TEST(LoadWholeFile, MissingFileThrowsNamingItAndCreatesNothing) {
  ScratchFolder folder;
  // Filled beforehand, so that a failed load that clears or resizes the array is noticed.
  ByteArray bytes{9, 9};
  try {
    LoadWholeFile("CH.PAC", bytes);
    FAIL() << "a missing file loaded";
  } catch (const FailureError& error) {
    EXPECT_EQ(error.failure().file, "CH.PAC");
  }
  EXPECT_EQ(bytes, (ByteArray{9, 9}));
  EXPECT_TRUE(folder.Files().empty());
}

}  // namespace
}  // namespace pluckor
