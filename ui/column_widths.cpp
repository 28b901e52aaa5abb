#include "ui/column_widths.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "ui/texture_list_model.h"

namespace pluckor {
namespace {

// The cell's text as the model shows it, the digits made in `digits`.
std::string_view CellText(const TextureRow& row, std::size_t column, std::array<char, 11>& digits) {
  if (column == 0) return row.text;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), row.Value(SubItem(column))).ptr;
  return {digits.data(), static_cast<std::size_t>(end - digits.data())};
}

}  // namespace

void WidenColumnsToContent(QTreeView& list, const TextureListModel& rows) {
  // An empty list keeps the classic widths it opens with.
  if (rows.RowCount() == 0) return;
  QHeaderView& header = *list.header();
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.font = list.font();
  option.fontMetrics = list.fontMetrics();
  // Every byte of a cell is one Latin-1 character: the cell whose
  // characters' widths add up to the most is the widest, found without
  // measuring thousands of texts one by one. Each character is measured
  // once, when it first turns up, and one pass over the rows serves every
  // column, as a row's texts lie together in memory.
  std::array<int, 256> advance;
  advance.fill(-1);
  std::array<int, kSubItemCount + 1> widestRow{};
  std::array<int, kSubItemCount + 1> widestSum;
  widestSum.fill(-1);
  for (int row = 0; row < rows.RowCount(); ++row) {
    const TextureRow& listed = rows.Row(row);
    for (std::size_t column = 0; column < widestSum.size(); ++column) {
      std::array<char, 11> digits;
      int sum = 0;
      for (const char byte : CellText(listed, column, digits)) {
        int& width = advance[static_cast<unsigned char>(byte)];
        if (width < 0) width = option.fontMetrics.horizontalAdvance(QChar(static_cast<unsigned char>(byte)));
        sum += width;
      }
      if (sum > widestSum[column]) {
        widestSum[column] = sum;
        widestRow[column] = row;
      }
    }
  }
  for (int column = 0; column < static_cast<int>(widestRow.size()); ++column) {
    const QModelIndex widestCell = rows.index(widestRow[static_cast<std::size_t>(column)], column);
    const int widest = std::max(header.sectionSizeHint(column), list.itemDelegate()->sizeHint(option, widestCell).width());
    if (widest > header.sectionSize(column)) header.resizeSection(column, widest);
  }
}

}  // namespace pluckor
