#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "archive/archive_bytes.h"
#include "texture/record_copies.h"

namespace pluckor {

class RowsArea;

// The copies of the listed rows' textures (see FindCopies), found when first
// asked for after each listing or write: a row's tooltip names its copies,
// and Select Copies adds them to the selection.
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
  // "Copies: 9_face (row 4), 12_face (row 9)" for the tooltip of model row
  // `row`; empty when it has none.
  QString Describe(int row);

 private:
  const std::vector<std::vector<ArchiveRow>>& Groups();

  RowsArea& area_;
  const ArchiveBytes& archive_;
  std::optional<std::vector<std::vector<ArchiveRow>>> groups_;
};

}  // namespace pluckor
