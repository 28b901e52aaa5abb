#include "commands/report_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "archive/byte_array.h"
#include "archive/failure.h"
#include "archive/file_access.h"

namespace pluckor {
namespace {

constexpr const char* kHeaderLine =
    "FileName                      FileSize  Offset    Width     Length    Rel. Clut Offset";
constexpr std::size_t kTextWidth = 30;
constexpr std::size_t kValueWidth = 10;
// 89 characters and CR LF.
constexpr std::size_t kLineSize = kTextWidth + kValueWidth * kSubItemCount - 1 + 2;

// The row's values in decimal, each in a field of the longest 32-bit number.
using ValueTexts = std::array<std::array<char, 11>, kSubItemCount>;
using ValueLengths = std::array<std::size_t, kSubItemCount>;

ValueLengths FormatValues(const TextureRow& row, ValueTexts& texts) {
  ValueLengths lengths{};
  for (int item = kFilesize; item <= kColors; ++item) {
    std::array<char, 11>& text = texts[static_cast<std::size_t>(item - 1)];
    const char* end = std::to_chars(text.data(), text.data() + text.size(), row.Value(SubItem(item))).ptr;
    lengths[static_cast<std::size_t>(item - 1)] = static_cast<std::size_t>(end - text.data());
  }
  return lengths;
}

bool FitsColumns(const TextureRow& row, const ValueLengths& lengths) {
  return row.text.size() <= kTextWidth &&
         std::all_of(lengths.begin(), lengths.end(), [](std::size_t length) { return length <= kValueWidth; });
}

// Writes the row's line over `line`, which holds kLineSize spaces: every
// field at the start of its column, then CR LF in place of the line's last
// character, which the report drops.
void WriteRowLine(std::uint8_t* line, const TextureRow& row, const ValueTexts& texts, const ValueLengths& lengths) {
  std::memcpy(line, row.text.data(), row.text.size());
  std::uint8_t* column = line + kTextWidth;
  for (std::size_t value = 0; value < texts.size(); ++value) {
    std::memcpy(column, texts[value].data(), lengths[value]);
    column += kValueWidth;
  }
  line[kLineSize - 2] = '\r';
  line[kLineSize - 1] = '\n';
}

}  // namespace

Outcome SaveListReport(const TextureList& list, const std::string& archiveName) {
  const std::string reportName = archiveName + ".txt";
  const int count = list.RowCount();
  // A report of nothing would only put a file into a folder that may hold
  // no archive at all.
  if (count == 0) return Outcome::Completed("List Empty!");
  if (count > kMaxReportRows) {
    return Outcome::Failed(std::vector<Failure>{{reportName, std::nullopt,
                             "a report holds at most " + std::to_string(kMaxReportRows) + " rows; the list has " +
                                 std::to_string(count)}});
  }
  // The report is laid out in one buffer of spaces, each field copied into
  // its column, and written at once.
  const std::string header = std::string(kHeaderLine) + "\r\n\r\n";
  ByteArray text(header.size() + static_cast<std::size_t>(count) * kLineSize, ' ');
  std::memcpy(text.data(), header.data(), header.size());
  std::size_t written = header.size();
  std::optional<std::string> tooWide;
  for (int number = 1; number <= count && !tooWide; ++number) {
    const TextureRow& row = list.Row(number);
    ValueTexts values;
    const ValueLengths lengths = FormatValues(row, values);
    if (FitsColumns(row, lengths)) {
      WriteRowLine(text.data() + written, row, values, lengths);
      written += kLineSize;
    } else {
      tooWide = "row " + std::to_string(number) + " (" + row.text +
                ") does not fit the report's columns (30 characters of name, 10 of each value)";
    }
  }
  text.resize(written);
  return RunCommand([&] {
    file_access::WriteNew(reportName, text);
    if (tooWide) return Outcome::Failed(std::vector<Failure>{{reportName, std::nullopt, *tooWide}});
    return Outcome::Completed("List saved to " + reportName);
  });
}

}  // namespace pluckor
