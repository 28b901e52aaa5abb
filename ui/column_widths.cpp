#include "ui/column_widths.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>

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
  for (int column = 0; column < rows.columnCount(); ++column) {
    const auto text = [&](int row) -> const std::string& {
      const TextureRow& listed = rows.Row(row);
      return column == 0 ? listed.text : listed.subItems[static_cast<std::size_t>(column - 1)];
    };
    // Only the longest texts can be the widest: each byte is one character
    // of about one width, and digits all have the same.
    std::size_t longest = 0;
    for (int row = 0; row < rows.RowCount(); ++row) longest = std::max(longest, text(row).size());
    int widest = header.sectionSizeHint(column);
    for (int row = 0; row < rows.RowCount(); ++row) {
      if (text(row).size() + 1 < longest) continue;
      widest = std::max(widest, list.itemDelegate()->sizeHint(option, rows.index(row, column)).width());
    }
    if (widest > header.sectionSize(column)) header.resizeSection(column, widest);
  }
}

}  // namespace pluckor
