#include "commands/preview_command.h"

#include "archive/failure.h"

namespace pluckor {

Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive,
                   const std::function<void(const TextureRecord&)>& paint) {
  try {
    paint(TextureRecord::Read(archive, row));
  } catch (const FailureError& error) {
    return Outcome::Failed(error);
  }
  return Outcome::Completed();
}

Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive, PixelSurface& surface) {
  return PreviewRow(row, archive, [&surface](const TextureRecord& record) { DrawTexturePreview(record, surface); });
}

}  // namespace pluckor
