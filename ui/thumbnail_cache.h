#pragma once

#include <QCache>
#include <QImage>
#include <QString>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"

namespace pluckor {

// The gallery's thumbnails, decoded from the archive when a cell is first
// painted and kept within a budget of bytes, the least recently used going
// first. A row is known by its record's place, so a sorted or filtered list
// finds the thumbnails it had.
class ThumbnailCache {
 public:
  static constexpr int kBox = 64;
  static constexpr int kLargestEnlargement = 4;
  static constexpr qsizetype kBudgetBytes = 24 * 1024 * 1024;

  explicit ThumbnailCache(const ArchiveBytes& archive, qsizetype budgetBytes = kBudgetBytes);

  // The thumbnail of `row`, decoded now when it is not in the cache. A null
  // image when the record cannot be painted; that is remembered too.
  const QImage& Of(const TextureRow& row);
  // Drops the thumbnail of a row whose record was written.
  void Forget(const TextureRow& row);
  // Drops every thumbnail: the archive was listed again.
  void Clear() { cache_.clear(); }

  qsizetype count() const { return cache_.count(); }
  qsizetype bytes() const { return cache_.totalCost(); }

 private:
  static QString KeyOf(const TextureRow& row);

  const ArchiveBytes& archive_;
  QCache<QString, QImage> cache_;
};

}  // namespace pluckor
