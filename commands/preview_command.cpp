/*
 * Both overloads end in one read-then-paint step inside RunCommand, so `paint` runs only once the
 * record was read, and an exception from either leaves through RunCommand.
 */
#include "commands/preview_command.h"

namespace pluckor {

Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive,
                   const std::function<void(const TextureRecord&)>& paint) {
  return RunCommand([&] {
    paint(TextureRecord::Read(archive, row));
    return Outcome::Completed();
  });
}

Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive, PixelSurface& surface) {
  return PreviewRow(row, archive, [&surface](const TextureRecord& record) { DrawTexturePreview(record, surface); });
}

}  // namespace pluckor
