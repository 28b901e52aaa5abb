/*
 * Builds the whole report in memory as fixed-width text with CR LF line ends, then writes it in
 * one go. A row that does not fit stops the building, but the rows before it are still written and
 * the outcome then names that row. The user is informed only on success; every failure goes back
 * in the Outcome.
 */
#include "ui/list_report.h"

#include <optional>

#include "archive/byte_array.h"
#include "archive/failure.h"
#include "archive/file_access.h"

namespace pluckor {
namespace {

// The captions start at columns 0, 30, 40, 50, 60 and 70, in step with the two widths below, so
// change them together.
constexpr const char* kHeaderLine =
    "FileName                      FileSize  Offset    Width     Length    Rel. Clut Offset";
constexpr std::size_t kTextWidth = 30;
constexpr std::size_t kValueWidth = 10;

// The text must not be longer than `width`, or the unsigned subtraction wraps round; RowLine
// checks this before each call. "128" at width 10 gets seven spaces.
void AppendPadded(std::string& line, const std::string& text, std::size_t width) {
  line += text;
  line.append(width - text.size(), ' ');
}

// The row's line without its CR LF, or nothing when a field is too wide.
std::optional<std::string> RowLine(const TextureRow& row) {
  if (row.text.size() > kTextWidth) return std::nullopt;
  std::string line;
  line.reserve(kTextWidth + kValueWidth * kSubItemCount);
  AppendPadded(line, row.text, kTextWidth);
  for (const std::string& value : row.subItems) {
    if (value.size() > kValueWidth) return std::nullopt;
    AppendPadded(line, value, kValueWidth);
  }
  line.pop_back();
  return line;
}

}  // namespace

Outcome SaveListReport(const TextureList& list, const std::string& archiveName, Messages& messages) {
  const std::string reportName = archiveName + ".txt";
  const int count = list.RowCount();
  // Checked before anything is built, so a list that is too long writes no file.
  if (count > kMaxReportRows) {
    return Outcome::Failed(reportName + ": a report holds at most " + std::to_string(kMaxReportRows) +
                           " rows; the list has " + std::to_string(count));
  }
  std::string text = std::string(kHeaderLine) + "\r\n\r\n";
  std::optional<std::string> tooWide;
  // Rows count from 1 here, and the message below uses the same number.
  for (int number = 1; number <= count && !tooWide; ++number) {
    const TextureRow& row = list.Row(number);
    if (const std::optional<std::string> line = RowLine(row)) {
      text += *line + "\r\n";
    } else {
      tooWide = "row " + std::to_string(number) + " (" + row.text +
                ") does not fit the report's columns (30 characters of name, 10 of each value)";
    }
  }
  try {
    file_access::WriteNew(reportName, ByteArray(text.begin(), text.end()));
  } catch (const FailureError& error) {
    return Outcome::Failed(error.what());
  }
  // Comes after the write, so a failed write is reported in place of the row that is too wide.
  if (tooWide) return Outcome::Failed(reportName + ": " + *tooWide);
  messages.Inform("List saved to " + reportName);
  return Outcome::Completed();
}

}  // namespace pluckor
