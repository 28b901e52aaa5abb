/*
 * Writes a manifest as the JSON text of pack.json, piece by piece. The constructor builds the
 * head, MakePiece makes a piece by its number, and Read copies pieces out through one buffer,
 * calling NextPiece when the buffer is used up. Size walks the same pieces in a buffer of its own,
 * so it does not move the read position.
 */
#include "pack/pack_manifest_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace pluckor {
namespace {

// A JSON string, quoted and escaped as nlohmann writes it.
void AppendString(std::string& text, const std::string& value) { text += nlohmann::json(value).dump(); }

// The longest value, -9223372036854775808, takes 20 characters, so the buffer suffices and
// to_chars cannot fail.
void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// One row's object, with what separates it from the row before, indented to
// the rows' depth: the lines that nlohmann's dump(2) of the row's object
// gives, written without building that object.
void AppendRow(std::string& text, const PackRow& row, bool first) {
  text += first ? "\n    {\n      \"name\": " : ",\n    {\n      \"name\": ";
  AppendString(text, row.name);
  text += ",\n      \"offset\": ";
  AppendNumber(text, row.offset);
  text += ",\n      \"filesize\": ";
  AppendNumber(text, row.filesize);
  text += ",\n      \"width\": ";
  AppendNumber(text, row.width);
  text += ",\n      \"length\": ";
  AppendNumber(text, row.length);
  text += ",\n      \"colors\": ";
  AppendNumber(text, row.colors);
  text += ",\n      \"file\": ";
  AppendString(text, row.file);
  text += ",\n      \"original_crc32\": \"" + Crc32Text(row.originalCrc32);
  text += "\",\n      \"crc32\": \"" + Crc32Text(row.crc32);
  text += "\"\n    }";
}

}  // namespace

ManifestRows RowsOf(const PackManifest& manifest) {
  return {manifest.archive, manifest.rows.size(), [&manifest](std::size_t index) { return manifest.rows[index]; }};
}

// Keeps a reference: `rows` must outlive this object.
ManifestText::ManifestText(const ManifestRows& rows) : rows_(rows) {
  using ordered = nlohmann::ordered_json;
  // ordered_json keeps the fields as listed; plain json would sort them by name, and "rows" would
  // no longer be last, where the text is cut.
  const ordered head = {
      {"format", kPackFormat}, {"version", kPackVersion}, {"archive", rows.archive}, {"rows", ordered::array()}};
  head_ = head.dump(2);
  head_.resize(head_.rfind("[]"));  // up to the rows, the last field
}

// Makes each row just to measure it, so `row` must give the same rows again when the text is read.
std::uint64_t ManifestText::Size() {
  if (!size_) {
    std::uint64_t size = 0;
    std::string piece;
    for (std::size_t n = 0; MakePiece(n, piece); ++n) size += piece.size();
    size_ = size;
  }
  return *size_;
}

void ManifestText::Rewind() {
  piece_.clear();
  pieceRead_ = 0;
  pieces_ = 0;
}

// With two rows, piece 0 is the head, 1 and 2 are the rows, 3 is the end, and 4 gives false.
// Without rows the head holds the end too.
bool ManifestText::MakePiece(std::size_t n, std::string& piece) const {
  const std::size_t rows = rows_.count;
  piece.clear();
  if (n == 0) {
    piece = head_ + (rows == 0 ? "[]\n}\n" : "[");
  } else if (n <= rows) {
    AppendRow(piece, rows_.row(n - 1), n == 1);
  } else if (n == rows + 1 && rows > 0) {
    piece = "\n  ]\n}\n";
  } else {
    return false;
  }
  return true;
}

// At the end `piece_` is left empty and `pieces_` unchanged, so further reads give 0 again.
bool ManifestText::NextPiece() {
  pieceRead_ = 0;
  if (!MakePiece(pieces_, piece_)) return false;
  ++pieces_;
  return true;
}

std::size_t ManifestText::Read(std::uint8_t* into, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    if (pieceRead_ == piece_.size() && !NextPiece()) break;
    const std::size_t count = std::min(length - done, piece_.size() - pieceRead_);
    std::memcpy(into + done, piece_.data() + pieceRead_, count);
    pieceRead_ += count;
    done += count;
  }
  return done;
}

std::string ManifestJson(const PackManifest& manifest) {
  const ManifestRows rows = RowsOf(manifest);
  ManifestText text(rows);
  std::string json(text.Size(), '\0');
  text.Read(reinterpret_cast<std::uint8_t*>(json.data()), json.size());
  return json;
}

}  // namespace pluckor
