#include "archive/in_place_write.h"

#include "archive/file_access.h"

namespace pluckor {

int WriteRecordPatches(ArchiveBytes& scanned, const std::string& /*command*/, const std::vector<RecordPatch>& patches,
                       const PatchProgress& progress) {
  int done = 0;
  for (const RecordPatch& patch : patches) {
    file_access::OverwriteAt(scanned.name, patch.offset, patch.bytes);
    ++done;
    if (progress && !progress(done, static_cast<int>(patches.size()))) break;
  }
  return done;
}

}  // namespace pluckor
