#pragma once

#include <array>
#include <string>
#include <vector>

namespace pluckor {

// One line of the texture list. `text` is the section index, "_" and the
// texture's name; the sub-items hold decimal text, in this order:
enum SubItem { kFilesize = 1, kOffset, kWidth, kLength, kClutOffset, kColors };
constexpr int kSubItemCount = 6;

// The list's column captions: the row text's column, then sub-items 1 to 6.
inline constexpr std::array<const char*, kSubItemCount + 1> kColumnCaptions = {
    "FileName", "Filesize", "Offset", "Width", "Length", "CLUT Offset", "Colors"};

struct TextureRow {
  std::string text;
  std::array<std::string, kSubItemCount> subItems;  // subItems[0] is sub-item 1

  const std::string& SubItemText(SubItem item) const { return subItems[item - 1]; }
  bool operator==(const TextureRow&) const = default;
};

// The texture list as the scan fills it and the commands read it. The window's
// list and the batch front end's plain list both implement it.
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
  virtual bool IsSelected(int number) const = 0;
};

// A texture list kept in memory, with a selected flag per row.
class PlainTextureList : public TextureList {
 public:
  void Clear() override {
    rows_.clear();
    selected_.clear();
  }
  void Reserve(int rows) override {
    rows_.reserve(static_cast<std::size_t>(rows));
    selected_.reserve(static_cast<std::size_t>(rows));
  }
  void Append(TextureRow row) override {
    rows_.push_back(std::move(row));
    selected_.push_back(false);
  }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  const TextureRow& Row(int number) const override { return rows_.at(static_cast<std::size_t>(number - 1)); }
  bool IsSelected(int number) const override { return selected_.at(static_cast<std::size_t>(number - 1)); }

  void Select(int number, bool selected = true) { selected_.at(static_cast<std::size_t>(number - 1)) = selected; }
  void SelectAll() { selected_.assign(rows_.size(), true); }
  const std::vector<TextureRow>& rows() const { return rows_; }

 private:
  std::vector<TextureRow> rows_;
  std::vector<bool> selected_;
};

}  // namespace pluckor
