/*
 * Turns the text of pack.json into a PackManifest, or refuses it with a FailureError that names
 * the pack. Parse drives the JSON parser and passes its events to a RowReader, which turns
 * finished rows into PackRows and takes them out of the document while the parser is still
 * running. The format, version and archive are checked after that, and the rows are handed over
 * last; a refusal kept from a row is thrown only then. The functions at the end make CRC-32s and
 * check or settle names, for this reader and for code that writes and applies packs.
 */
#include "pack/pack_manifest.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>

#include "archive/failure.h"
#include "archive/journal_format.h"
#include "archive/scan.h"

namespace pluckor {
namespace {

using nlohmann::json;

// A manifest nests three deep (the object, its rows, a row); anything much
// deeper is refused while it is parsed, before it can take the stack.
constexpr int kDeepestNesting = 8;

// Looks up and checks single fields. The `where` that its methods take is put straight before the
// reason, so it is either empty or ends in a space: "row 3 " gives "pack.json: row 3 has no
// "name"".
class ManifestReader {
 public:
  explicit ManifestReader(const std::string& packName) : packName_(packName) {}

  [[noreturn]] void Refuse(const std::string& reason) const {
    throw FailureError({packName_, std::nullopt, kManifestEntry + ": " + reason});
  }

  // The result points into `object` and lasts no longer than it does.
  const json& Field(const json& object, const char* key, json::value_t type, const std::string& where) const {
    const auto found = object.find(key);
    if (found == object.end()) Refuse(where + "has no \"" + key + "\"");
    // The parser stores 5 as unsigned and -5 as signed; is_number_integer takes both, where
    // comparing types would refuse 5. A number written 5.0 is a float and is refused.
    const bool numberWanted = type == json::value_t::number_integer;
    const bool fits = numberWanted ? found->is_number_integer() : found->type() == type;
    if (!fits) Refuse(where + "\"" + key + "\" is not " + Kind(type));
    return *found;
  }

  std::string Text(const json& object, const char* key, const std::string& where) const {
    return Field(object, key, json::value_t::string, where).get<std::string>();
  }

  // Both bounds are themselves allowed. `most` must not be negative, since it is also compared as
  // an unsigned number.
  std::int64_t Integer(const json& object, const char* key, const std::string& where, std::int64_t least,
                       std::int64_t most) const {
    const json& value = Field(object, key, json::value_t::number_integer, where);
    // Unsigned values above the signed range are out of range too.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(most)) {
      Refuse(where + "\"" + key + "\" is out of range");
    }
    const auto number = value.get<std::int64_t>();
    if (number < least || number > most) Refuse(where + "\"" + key + "\" is out of range");
    return number;
  }

  std::uint32_t Crc(const json& object, const char* key, const std::string& where) const {
    const std::string text = Text(object, key, where);
    std::uint32_t crc = 0;
    bool hex = text.size() == 8;
    for (const char c : text) {
      const bool digit = c >= '0' && c <= '9';
      const bool lower = c >= 'a' && c <= 'f';
      const bool upper = c >= 'A' && c <= 'F';
      hex = hex && (digit || lower || upper);
      // Each digit moves the earlier ones up four bits: after "0a" the value is 10, and "1" makes
      // it 161. A character that is no digit adds a meaningless value, which the refusal below
      // discards.
      crc = crc << 4 | static_cast<std::uint32_t>(digit ? c - '0' : lower ? c - 'a' + 10 : c - 'A' + 10);
    }
    if (!hex) Refuse(where + "\"" + key + "\" is not 8 hexadecimal digits");
    return crc;
  }

 private:
  static std::string Kind(json::value_t type) {
    switch (type) {
      case json::value_t::string: return "a string";
      case json::value_t::array: return "an array";
      case json::value_t::object: return "an object";
      default: return "an integer";
    }
  }

  // A reference, so the name must outlive the reader, as Parse's argument does.
  const std::string& packName_;
};

// Fields are checked in the order written here, and the first wrong one is reported. `index`
// counts from 0, the message from 1.
PackRow ReadRow(const ManifestReader& reader, const json& row, std::size_t index) {
  const std::string where = "row " + std::to_string(index + 1) + " ";
  if (!row.is_object()) reader.Refuse(where + "is not an object");
  // The values are held to 2147483647 while still 64 bits wide, so the casts below lose nothing.
  constexpr std::int64_t kInt32 = std::numeric_limits<std::int32_t>::max();
  PackRow result;
  result.name = reader.Text(row, "name", where);
  result.offset = reader.Integer(row, "offset", where, 0, std::numeric_limits<std::int64_t>::max());
  result.filesize = static_cast<std::int32_t>(reader.Integer(row, "filesize", where, 0, kInt32));
  result.width = static_cast<std::int32_t>(reader.Integer(row, "width", where, 0, kInt32));
  result.length = static_cast<std::int32_t>(reader.Integer(row, "length", where, 0, kInt32));
  result.colors = static_cast<std::int32_t>(reader.Integer(row, "colors", where, 0, kInt32));
  result.file = reader.Text(row, "file", where);
  if (!IsPackEntryName(result.file)) {
    reader.Refuse(where + "names the file \"" + result.file + "\", not a plain name nor one inside one folder");
  }
  result.originalCrc32 = reader.Crc(row, "original_crc32", where);
  result.crc32 = reader.Crc(row, "crc32", where);
  return result;
}

// Takes each row of "rows" as the parser ends it and drops it from the
// document, so that the document never holds more than one row: a tree of
// every row would take several times the text. A row refused is kept to be
// refused after the document's other fields, which are checked first, and
// the rows after it are no longer read.
class RowReader {
 public:
  explicit RowReader(const ManifestReader& reader) : reader_(reader) {}

  // The parser's callback: false drops what the event ends.
  bool operator()(int depth, json::parse_event_t event, json& parsed) {
    if (depth > kDeepestNesting) reader_.Refuse("nests deeper than a manifest does");
    using Event = json::parse_event_t;
    // The parser gives the document itself depth 0, its keys and fields depth 1, and the elements
    // of a field's array depth 2.
    if (depth == 1) {
      // A field of the document; of two "rows", the later one counts.
      if (event == Event::key) rowsNext_ = parsed.get_ref<const std::string&>() == "rows";
      if (event == Event::array_start && rowsNext_) {
        inRows_ = true;
        rows_.clear();
        refused_.reset();
        count_ = 0;
      }
      if (event == Event::array_end) inRows_ = false;
      return true;
    }
    // A row can also end as a plain value or an array; ReadRow gets those too and refuses them.
    const bool rowEnds = event == Event::value || event == Event::object_end || event == Event::array_end;
    // Start events must return true, or the parser would skip the row's content; so must what lies
    // inside a row, or ReadRow would find fields missing.
    if (depth != 2 || !inRows_ || !rowEnds) return true;
    const std::size_t index = count_++;
    if (refused_) return false;
    try {
      rows_.push_back(ReadRow(reader_, parsed, index));
    } catch (const FailureError& error) {
      // Later rows are still parsed as JSON, so a syntax error further on is reported instead of
      // this refusal.
      refused_ = error;
    }
    return false;
  }

  // The rows, refused as a loop over them in order refuses the first that
  // is malformed or repeats an earlier row's record or file.
  std::vector<PackRow> Rows() && {
    const std::optional<std::size_t> twice = FirstRepeat(rows_, [](const PackRow& a, const PackRow& b) {
      return std::tie(a.name, a.offset) < std::tie(b.name, b.offset);
    });
    const std::optional<std::size_t> fileTwice =
        FirstRepeat(rows_, [](const PackRow& a, const PackRow& b) { return a.file < b.file; });
    // The repeat that comes first in row order is reported, and a row that repeats both is
    // reported for its record. With a record repeated at 4 and a file at 2, the file is named.
    if (twice && (!fileTwice || *twice <= *fileTwice)) {
      const PackRow& row = rows_[*twice];
      reader_.Refuse("row " + row.name + " at offset " + std::to_string(row.offset) + " is listed twice");
    }
    if (fileTwice) reader_.Refuse("the file " + rows_[*fileTwice].file + " is named by two rows");
    // rows_ ends before the refused row, so a repeat found above comes earlier and goes first.
    if (refused_) throw *refused_;
    return std::move(rows_);
  }

 private:
  // The first row, in row order, that equals an earlier one under `less`.
  template <typename Less>
  static std::optional<std::size_t> FirstRepeat(const std::vector<PackRow>& rows, Less less) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable: among equal rows the earliest comes first, the others repeat it.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(rows[a], rows[b]); });
    std::optional<std::size_t> first;
    for (std::size_t k = 1; k < order.size(); ++k) {
      // Sorted neighbours that are not less are equal. Files a, b, a, b sort to positions 0, 2, 1,
      // 3; positions 2 and 3 are repeats, and 2 is the result.
      if (!less(rows[order[k - 1]], rows[order[k]]) && (!first || order[k] < *first)) first = order[k];
    }
    return first;
  }

  const ManifestReader& reader_;
  bool rowsNext_ = false;
  bool inRows_ = false;
  std::size_t count_ = 0;
  std::vector<PackRow> rows_;
  std::optional<FailureError> refused_;
};

template <typename Text>
PackManifest Parse(Text&& text, const std::string& packName) {
  const ManifestReader reader(packName);
  RowReader rows(reader);
  json document;
  try {
    // The parser takes the callback by value, so it gets a lambda that refers to `rows`; passing
    // `rows` itself would fill a copy and leave this one empty. A FailureError thrown inside is no
    // json::exception and passes the catch below unchanged.
    document = json::parse(std::forward<Text>(text), [&](int depth, json::parse_event_t event, json& parsed) {
      return rows(depth, event, parsed);
    });
  } catch (const json::exception& error) {
    reader.Refuse(std::string("is not valid JSON (") + error.what() + ")");
  }
  if (!document.is_object()) reader.Refuse("is not a JSON object");
  // Format and version come first, so that a file of another kind or a newer pack is refused as
  // such, not for a missing archive or a bad row.
  const std::string format = reader.Text(document, "format", "");
  if (format != kPackFormat) reader.Refuse("has the format \"" + format + "\", not \"" + kPackFormat + "\"");
  // The whole 64-bit range is let through, so that 0 or 2 gets a version message below rather than
  // "out of range".
  const std::int64_t version =
      reader.Integer(document, "version", "", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  if (version > kPackVersion) {
    reader.Refuse("is of version " + std::to_string(version) + ", made by a newer Pluckor; this one reads version " +
                  std::to_string(kPackVersion));
  }
  if (version < 1) reader.Refuse("has the version " + std::to_string(version) + ", which no Pluckor writes");

  PackManifest manifest;
  manifest.archive = reader.Text(document, "archive", "");
  // Called for its refusal alone: the array is there but empty, its rows having been dropped
  // during the parse.
  reader.Field(document, "rows", json::value_t::array, "");
  manifest.rows = std::move(rows).Rows();
  return manifest;
}

}  // namespace

std::uint32_t RecordCrc32(std::span<const std::uint8_t> record) {
  return journal::Crc32(0, record.data(), static_cast<std::int64_t>(record.size()));
}

std::string ManifestArchiveName(const std::string& archiveName) {
  const std::optional<ArchiveLayout> layout = LayoutOf(archiveName);
  if (!layout) return archiveName;
  return *layout == ArchiveLayout::kCh ? kChArchiveName : kCh2ArchiveName;
}

// Room for eight digits and the closing NUL. Leading zeros are kept, so 0xabc gives "00000abc",
// the length that Crc requires.
std::string Crc32Text(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

// Splits at the first slash, so a second one stays in the right half and fails there: "a/b/c" is
// refused for "b/c", and "/a" for its empty left half.
bool IsPackEntryName(std::string_view name) {
  const std::size_t slash = name.find('/');
  return slash == std::string_view::npos
             ? IsPlainEntryName(name)
             : IsPlainEntryName(name.substr(0, slash)) && IsPlainEntryName(name.substr(slash + 1));
}

bool IsPlainEntryName(std::string_view name) {
  // The length 3 is spelled out because the set contains a NUL, where a view made from the bare
  // literal would end.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

PackManifest ParseManifest(std::string_view text, const std::string& packName) { return Parse(text, packName); }

PackManifest ParseManifest(std::istream& text, const std::string& packName) { return Parse(text, packName); }

}  // namespace pluckor
