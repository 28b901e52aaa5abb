#include "ui/thumbnail_cache.h"

#include "archive/failure.h"
#include "texture/texture_record.h"
#include "texture/thumbnail.h"

namespace pluckor {
namespace {

QImage ImageOf(const Thumbnail& thumbnail) {
  QImage image(thumbnail.width, thumbnail.height, QImage::Format_RGB32);
  for (int y = 0; y < thumbnail.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < thumbnail.width; ++x) {
      const ColourRef colour = thumbnail.Pixel(x, y);
      line[x] = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }
  }
  return image;
}

}  // namespace

ThumbnailCache::ThumbnailCache(const ArchiveBytes& archive, qsizetype budgetBytes)
    : archive_(archive), cache_(budgetBytes) {}

QString ThumbnailCache::KeyOf(const TextureRow& row) {
  return QString::number(row.offset) + ':' + QString::number(row.filesize);
}

const QImage& ThumbnailCache::Of(const TextureRow& row) {
  const QString key = KeyOf(row);
  if (const QImage* known = cache_.object(key)) return *known;
  auto* image = new QImage;
  try {
    const Thumbnail thumbnail = MakeThumbnail(TextureRecord::Read(archive_, row), kBox, kLargestEnlargement);
    if (thumbnail.width > 0) *image = ImageOf(thumbnail);
  } catch (const FailureError&) {
    // Shown as an empty cell; the preview says what is wrong.
  }
  const qsizetype cost = std::max<qsizetype>(1, image->sizeInBytes());
  cache_.insert(key, image, cost);
  return *cache_.object(key);
}

void ThumbnailCache::Forget(const TextureRow& row) { cache_.remove(KeyOf(row)); }

}  // namespace pluckor
