#include "ui/column_widths.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <array>

#include "ui/texture_list_model.h"

namespace pluckor {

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
  // measuring thousands of texts one by one.
  // Each character is measured once, when it first turns up.
  std::array<int, 256> advance;
  advance.fill(-1);
  for (int column = 0; column < rows.columnCount(); ++column) {
    int widestRow = 0;
    int widestSum = -1;
    for (int row = 0; row < rows.RowCount(); ++row) {
      const TextureRow& listed = rows.Row(row);
      const std::string& text = column == 0 ? listed.text : listed.subItems[static_cast<std::size_t>(column - 1)];
      int sum = 0;
      for (const char byte : text) {
        int& width = advance[static_cast<unsigned char>(byte)];
        if (width < 0) width = option.fontMetrics.horizontalAdvance(QChar(static_cast<unsigned char>(byte)));
        sum += width;
      }
      if (sum > widestSum) {
        widestSum = sum;
        widestRow = row;
      }
    }
    const int widest = std::max(header.sectionSizeHint(column),
                                list.itemDelegate()->sizeHint(option, rows.index(widestRow, column)).width());
    if (widest > header.sectionSize(column)) header.resizeSection(column, widest);
  }
}

}  // namespace pluckor
