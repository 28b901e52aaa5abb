#pragma once

class QTreeView;

namespace pluckor {

class TextureListModel;

// Widens each column of `list`, which shows `rows`, to its widest cell and
// to its caption with room for the sort arrow, so that no number shows cut
// off and the arrow moves no caption when it appears. A column is never
// made narrower, and an empty list is left as it is.
void WidenColumnsToContent(QTreeView& list, const TextureListModel& rows);

}  // namespace pluckor
