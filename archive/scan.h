#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_bytes.h"
#include "archive/row_progress.h"
#include "archive/texture_list.h"

namespace pluckor {

inline const std::string kChArchiveName = "CH.PAC";
inline const std::string kCh2ArchiveName = "CH2.PAC";

enum class ArchiveLayout { kCh, kCh2 };

// The layout of an archive by its file name, in whatever folder: "CH.PAC" or
// "CH2.PAC" in any letter case.
std::optional<ArchiveLayout> LayoutOf(const std::string& name);
bool IsKnownArchiveName(const std::string& name);

// The name of the file that `typed` means, spelt as it is on disk: `typed`
// itself when it names an entry, else its folder's one entry whose name
// differs from it only in letter case ("CH.PAC" finds "ch.pac"). With no
// such entry, or more than one, `typed` as it is.
std::string OnDiskName(const std::string& typed);

// How a walk of the archive ended.
enum class ScanEnd { kListed, kStopped };

// One row as the walk reads it, its name not yet joined to the section index.
struct ScannedRow {
  int section = 0;
  std::string_view name;  // the name field's printable characters other than the space
  std::int32_t filesize = 0;
  std::int64_t offset = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t clutOffset = 0;
  std::int32_t colors = 0;
};

// Where a walk puts its rows: the window's list, the batch front end's
// printed list. `row` lasts only for the call.
class ScannedRows {
 public:
  virtual ~ScannedRows() = default;
  // The rows the tables promise, before the first arrives; only a hint.
  virtual void Reserve(int /*rows*/) {}
  virtual void Add(const ScannedRow& row) = 0;
  virtual int Count() const = 0;
};

// The row as the texture list holds it: "<section>_<name>" and the values.
TextureRow ListedRow(const ScannedRow& row);

// Empties `list`, opens the archive named `archiveName` as `archive` and
// appends one row per texture, in walk order, reading only the tables and
// the fields it lists. A name of neither layout opens the file but lists
// nothing. When the file cannot be read or the walk leads outside it, the
// walk throws FailureError naming the file, the section and the position;
// the rows appended before it are kept. `progress` hears after each texture
// table how many rows are listed of how many the tables promise; when it
// answers false the walk stops there, keeping those rows.
ScanEnd WalkArchive(const std::string& archiveName, TextureList& list, ArchiveBytes& archive,
                    const RowProgress& progress = {});

// The same walk into any ScannedRows, which it does not empty first.
ScanEnd WalkArchive(const std::string& archiveName, ScannedRows& rows, ArchiveBytes& archive,
                    const RowProgress& progress = {});
// The same, walked with `layout` whatever the file's name, as for an
// untouched copy of an archive kept under another name.
ScanEnd WalkArchiveAs(const std::string& archiveName, std::optional<ArchiveLayout> layout, TextureList& list,
                      ArchiveBytes& archive, const RowProgress& progress = {});

}  // namespace pluckor
