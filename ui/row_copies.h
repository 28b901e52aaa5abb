#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "archive/archive_bytes.h"
#include "texture/record_copies.h"

namespace pluckor {

class RowsArea;

// The copies of the listed rows' textures (see FindCopies), found when first
// asked for after each listing or write: the list's tooltip names a row's
// copies, and Select Copies adds them to the selection.
class RowCopies : public QObject {
  Q_OBJECT

 public:
  // `area` and `archive` must outlive the copies.
  RowCopies(RowsArea& area, const ArchiveBytes& archive, QObject* parent);

  // The archive was listed again or written: what was found is stale.
  void Forget();
  // The copies of model row `row` (the archive's order, from 0), as model
  // rows; none when the archive cannot be read.
  std::vector<int> Of(int row);
  // Selects the copies of every selected row as well; the current row stays.
  void SelectCopies();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const std::vector<std::vector<ArchiveRow>>& Groups();

  RowsArea& area_;
  const ArchiveBytes& archive_;
  std::optional<std::vector<std::vector<ArchiveRow>>> groups_;
};

}  // namespace pluckor
