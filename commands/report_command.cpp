#include "commands/report_command.h"

#include <algorithm>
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

bool FitsColumns(const TextureRow& row) {
  const auto fits = [](const std::string& value) { return value.size() <= kValueWidth; };
  return row.text.size() <= kTextWidth && std::all_of(row.subItems.begin(), row.subItems.end(), fits);
}

// Writes the row's line over `line`, which holds kLineSize spaces: every
// field at the start of its column, then CR LF in place of the line's last
// character, which the report drops.
void WriteRowLine(std::uint8_t* line, const TextureRow& row) {
  std::memcpy(line, row.text.data(), row.text.size());
  std::uint8_t* column = line + kTextWidth;
  for (const std::string& value : row.subItems) {
    std::memcpy(column, value.data(), value.size());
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
    if (FitsColumns(row)) {
      WriteRowLine(text.data() + written, row);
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
