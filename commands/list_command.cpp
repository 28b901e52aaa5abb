#include "commands/list_command.h"

#include <charconv>
#include <cstdint>

#include "archive/scan.h"
#include "archive/texture_list.h"

namespace pluckor {
namespace {

// Longest line: a section number, "_", a 16-character name and six 32-bit
// values, each after a tab.
constexpr std::size_t kLongestLine = 11 + 1 + 16 + 6 * (1 + 11) + 1;
// Lines seldom run longer than this; the text makes room for them at once.
constexpr std::size_t kUsualLine = 64;

// Formats each row straight into the text as the walk reads it: no row is
// kept, and nothing is allocated per row.
class RowLines : public ScannedRows {
 public:
  explicit RowLines(std::string& text) : text_(text) {}

  void Reserve(int rows) override { text_.reserve(text_.size() + static_cast<std::size_t>(rows) * kUsualLine); }

  void Add(const ScannedRow& row) override {
    char line[kLongestLine];
    char* end = line + sizeof line;
    char* at = std::to_chars(line, end, row.section).ptr;
    *at++ = '_';
    at = std::copy(row.name.begin(), row.name.end(), at);
    for (const std::int64_t value :
         {std::int64_t{row.filesize}, row.offset, std::int64_t{row.width}, std::int64_t{row.height},
          std::int64_t{row.clutOffset}, std::int64_t{row.colors}}) {
      *at++ = '\t';
      at = std::to_chars(at, end, value).ptr;
    }
    *at++ = '\n';
    text_.append(line, static_cast<std::size_t>(at - line));
    ++count_;
  }

  int Count() const override { return count_; }

 private:
  std::string& text_;
  int count_ = 0;
};

}  // namespace

ListedText ListArchiveRows(const std::string& archiveName) {
  ListedText listed;
  const char* separator = "";
  for (const char* caption : kColumnCaptions) {
    listed.text += separator;
    listed.text += caption;
    separator = "\t";
  }
  listed.text += '\n';
  RowLines lines(listed.text);
  ArchiveBytes archive;
  listed.outcome = RunCommand([&] {
    WalkArchive(archiveName, lines, archive);
    return Outcome::Completed();
  });
  return listed;
}

}  // namespace pluckor
