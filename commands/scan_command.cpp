/*
 * Runs WalkArchive inside RunCommand and turns its end into an outcome: kStopped becomes
 * Cancelled, and whatever else it returns becomes Completed.
 */
#include "commands/scan_command.h"

namespace pluckor {

Outcome ScanArchive(const std::string& archiveName, TextureList& list, ArchiveBytes& archive,
                    const RowProgress& progress) {
  return RunCommand([&] {
    return WalkArchive(archiveName, list, archive, progress) == ScanEnd::kStopped ? Outcome::Cancelled()
                                                                                   : Outcome::Completed();
  });
}

}  // namespace pluckor
