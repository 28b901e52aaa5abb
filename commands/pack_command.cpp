#include "commands/pack_command.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "archive/failure.h"
#include "archive/native_path.h"
#include "commands/command_text.h"
#include "pack/pack_contents.h"
#include "pack/pack_zip_writer.h"

namespace pluckor {
namespace {

// The pack must never take the place of a file it is made from, nor of the
// archive's undo journal.
void RequireOwnPlace(const std::string& packPath, const std::vector<std::string>& others) {
  std::error_code error;
  for (const std::string& other : others) {
    if (std::filesystem::equivalent(NativePath(packPath), NativePath(other), error)) {
      throw FailureError({packPath, std::nullopt, "is " + other + " itself; choose another name for the texture pack"});
    }
  }
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(NativePath(path), error);
  return error ? path : Utf8Path(absolute.lexically_normal());
}

}  // namespace

Outcome CreateTexturePack(const TextureList& list, const ArchiveBytes& archive, const std::string& originalPath,
                          const std::string& packPath, Messages& messages) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  const std::optional<ArchiveLayout> layout = LayoutOf(archive.name);
  if (!layout) {
    return Outcome::Refused("a texture pack is made of \"CH.PAC\" or \"CH2.PAC\"; \"" + archive.name +
                            "\" is neither. Nothing was written.");
  }
  return RunCommand([&] {
    archive.RequireUnchanged();
    RequireOwnPlace(packPath, {archive.name, originalPath, archive.name + ".undo"});
    PlainTextureList original;
    ArchiveBytes originalArchive;
    WalkArchiveAs(originalPath, layout, original, originalArchive);
    const RowProgress progress = [&](int done, int total) { return messages.Progress(done, total); };
    const std::optional<ChangedRows> changed =
        FindChangedRows(list, archive, original, originalArchive, progress);
    if (!changed) return Outcome::Cancelled("Texture pack stopped: nothing was written.");
    if (changed->manifest.rows.empty()) {
      return Outcome::Refused("nothing to pack: " + archive.name + " and " + originalPath + " hold the same textures");
    }
    const bool written = WritePackZip(packPath, changed->manifest, [&](std::size_t first) {
      return CarriedPngs(*changed, archive, first, progress);
    });
    if (!written) return Outcome::Cancelled("Texture pack stopped: nothing was written.");
    return Outcome::Completed(CountOf(changed->manifest.rows.size(), "row", "rows") + " of " + archive.name +
                              " packed into " + AbsolutePath(packPath));
  });
}

}  // namespace pluckor
