#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pack/pack_manifest.h"

namespace pluckor {

// A manifest's rows as its writers ask for them, one at a time, so that a
// pack of many rows need not hold them all as PackRows.
struct ManifestRows {
  std::string archive;
  std::size_t count = 0;
  std::function<PackRow(std::size_t index)> row;
};

// The rows of `manifest`, which must outlive them.
ManifestRows RowsOf(const PackManifest& manifest);

// pack.json's text, made a piece at a time as it is read (the head, then one
// row after another, then the end), so that the text of many rows is never
// held whole. The JSON is indented by two spaces per level, fields in the
// order a reader expects them. Names that are not valid UTF-8 throw when the
// text is made, which Size does once, when first asked, to count it.
class ManifestText {
 public:
  explicit ManifestText(const ManifestRows& rows);

  std::uint64_t Size();
  // Starts again from the first byte.
  void Rewind();
  // Copies the next bytes of the text, at most `length`, into `into`;
  // returns how many, 0 at the end.
  std::size_t Read(std::uint8_t* into, std::size_t length);

 private:
  // Makes piece `n` (the head is 0) into `piece`; false past the end.
  bool MakePiece(std::size_t n, std::string& piece) const;
  // Makes the piece after the last into `piece_`; false past the end.
  bool NextPiece();

  const ManifestRows& rows_;
  std::string head_;
  std::string piece_;
  std::size_t pieceRead_ = 0;
  std::size_t pieces_ = 0;  // how many have been made since the start
  std::optional<std::uint64_t> size_;
};

// pack.json's text, whole.
std::string ManifestJson(const PackManifest& manifest);

}  // namespace pluckor
