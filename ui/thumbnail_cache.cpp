/*
 * Decodes thumbnails on request and keeps them in a QCache that evicts by image bytes.
 */
#include "ui/thumbnail_cache.h"

#include "archive/failure.h"
#include "texture/texture_record.h"
#include "ui/thumbnail_image.h"

namespace pluckor {

ThumbnailCache::ThumbnailCache(const ArchiveBytes& archive, qsizetype budgetBytes)
    : archive_(archive), cache_(budgetBytes) {}

QString ThumbnailCache::KeyOf(const TextureRow& row) {
  // The colon keeps offset 12, size 3 apart from offset 1, size 23.
  return QString::number(row.offset) + ':' + QString::number(row.filesize);
}

const QImage& ThumbnailCache::Of(const TextureRow& row) {
  const QString key = KeyOf(row);
  if (const QImage* known = cache_.object(key)) return *known;
  auto* image = new QImage;
  try {
    *image = ThumbnailImage(TextureRecord::Read(archive_, row), kBox, kLargestEnlargement);
  } catch (const FailureError&) {
    // Shown as an empty cell; the preview says what is wrong.
  }
  // A null image holds 0 bytes, yet must still count against the budget.
  const qsizetype cost = std::max<qsizetype>(1, image->sizeInBytes());
  // The cache now owns the image; making room may delete others, ending references returned
  // earlier.
  cache_.insert(key, image, cost);
  return *cache_.object(key);
}

void ThumbnailCache::Forget(const TextureRow& row) { cache_.remove(KeyOf(row)); }

}  // namespace pluckor
