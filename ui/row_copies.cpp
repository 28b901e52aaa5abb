/*
 * Finds which listed rows hold copies of each other's textures and serves that to tooltips and to
 * the selection. Of, and through it Describe and SelectCopies, goes through Groups(), which
 * searches once and keeps the result until Forget() drops it. Forget() must therefore follow each
 * change to the rows or the archive.
 */
#include "ui/row_copies.h"

#include <QItemSelectionModel>
#include <QStringList>
#include <algorithm>

#include "archive/failure.h"
#include "ui/rows_area.h"
#include "ui/shown_rows_model.h"
#include "ui/texture_list_model.h"

namespace pluckor {
namespace {

// A tooltip names this many copies at most.
constexpr std::size_t kNamedCopies = 12;

}  // namespace

RowCopies::RowCopies(RowsArea& area, const ArchiveBytes& archive, QObject* parent)
    : QObject(parent), area_(area), archive_(archive) {}

void RowCopies::Forget() { groups_.reset(); }

const std::vector<std::vector<ArchiveRow>>& RowCopies::Groups() {
  if (groups_) return *groups_;
  // In the archive's order, as the model holds the rows.
  PlainTextureList rows;
  rows.Reserve(area_.rows().RowCount());
  for (int row = 0; row < area_.rows().RowCount(); ++row) rows.Append(area_.rows().Row(row));
  try {
    groups_ = archive_.isOpen() ? FindCopies({{&rows, &archive_}}) : std::vector<std::vector<ArchiveRow>>{};
  } catch (const FailureError&) {
    // Another program changed the archive: the next listing says so.
    groups_.emplace();
  }
  return *groups_;
}

std::vector<int> RowCopies::Of(int row) {
  // The groups count rows from 1 and the model from 0: model row 3 is looked up as 4, and a copy
  // at 9 comes back as 8.
  std::vector<int> copies = CopiesOf(Groups(), row + 1);
  for (int& copy : copies) --copy;
  return copies;
}

void RowCopies::SelectCopies() {
  std::vector<int> rows = area_.SelectedModelRows();
  // The count is taken before rows grows, so only the rows selected at first are looked up.
  // Selected copies name each other, and the duplicates go after the sort.
  const std::size_t selected = rows.size();
  for (std::size_t k = 0; k < selected; ++k) {
    for (const int copy : Of(rows[k])) rows.push_back(copy);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const QModelIndex current = area_.selection().currentIndex();
  area_.SelectModelRows(rows, current.isValid() ? std::optional<int>(area_.shown().mapToSource(current).row())
                                                : std::nullopt);
}

QString RowCopies::Describe(int row) {
  const std::vector<int> copies = Of(row);
  if (copies.empty()) return {};
  QStringList names;
  for (std::size_t k = 0; k < std::min(copies.size(), kNamedCopies); ++k) {
    const std::string& name = area_.rows().Row(copies[k]).text;
    // Spelt as the list spells names.
    names << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + " (row " +
                 QString::number(copies[k] + 1) + ")";
  }
  // Fifteen copies give twelve names and "and 3 more".
  if (copies.size() > kNamedCopies) names << "and " + QString::number(copies.size() - kNamedCopies) + " more";
  return (copies.size() == 1 ? "Copy: " : "Copies: ") + names.join(", ");
}

}  // namespace pluckor
