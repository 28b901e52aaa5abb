#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pluckor {

// The list's columns after the row text's, numbered as the list's sub-items.
enum SubItem { kFilesize = 1, kOffset, kWidth, kHeight, kClutOffset, kColors };
constexpr int kSubItemCount = 6;

// The list's column captions: the row text's column, then sub-items 1 to 6.
inline constexpr std::array<const char*, kSubItemCount + 1> kColumnCaptions = {
    "FileName", "Filesize", "Offset", "Width", "Length", "CLUT Offset", "Colors"};

// One line of the texture list: the section index, "_" and the texture's
// name, and the six numbers the scan read for it. Only the front ends and the
// report turn the numbers into text.
struct TextureRow {
  std::string text;
  std::int32_t filesize = 0;
  std::int32_t offset = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t clutOffset = 0;
  std::int32_t colors = 0;

  // The number in column `item`, for code that walks the columns.
  constexpr std::int32_t Value(SubItem item) const {
    switch (item) {
      case kFilesize: return filesize;
      case kOffset: return offset;
      case kWidth: return width;
      case kHeight: return height;
      case kClutOffset: return clutOffset;
      case kColors: return colors;
    }
    return 0;
  }
  bool operator==(const TextureRow&) const = default;
};

// The texture list as the scan fills it and the commands read it. The window's
// list and the batch front end's plain list both implement it; which rows a
// command acts on, each front end says by their numbers.
class TextureList {
 public:
  virtual ~TextureList() = default;

  virtual void Clear() = 0;
  // Makes room for `rows` rows in all before they are appended, so that the
  // list need not grow step by step. Only a hint: a list may ignore it.
  virtual void Reserve(int /*rows*/) {}
  virtual void Append(TextureRow row) = 0;

  // Rows are numbered from 1 in list order.
  virtual int RowCount() const = 0;
  virtual const TextureRow& Row(int number) const = 0;
};

// A texture list kept in memory.
class PlainTextureList : public TextureList {
 public:
  void Clear() override { rows_.clear(); }
  void Reserve(int rows) override { rows_.reserve(static_cast<std::size_t>(rows)); }
  void Append(TextureRow row) override { rows_.push_back(std::move(row)); }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  const TextureRow& Row(int number) const override { return rows_.at(static_cast<std::size_t>(number - 1)); }

  const std::vector<TextureRow>& rows() const { return rows_; }

 private:
  std::vector<TextureRow> rows_;
};

}  // namespace pluckor
