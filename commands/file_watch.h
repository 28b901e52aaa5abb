#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/file_identity.h"
#include "archive/texture_list.h"
#include "texture/image_format.h"
#include "commands/import_command.h"
#include "commands/save_settler.h"

namespace pluckor {

// What became of one saved file.
struct WatchEvent {
  std::string file;
  std::string row;  // the text of the file's row
  bool written = false;
  // "3_face.png written into CH.PAC (undo journal: 4 commands)", "3_face.png
  // written into CH.PAC and 2 copies (undo journal: 5 commands)", or
  // "3_face.png refused: 20 × 20, but the texture is 16 × 16; CH.PAC unchanged"
  std::string line;
  // What the journal said first, such as an earlier command that did not finish.
  std::vector<std::string> notices;
};

// Lists the archive again after another program changed it, into the
// archive that the watch writes; returns the new list, or the failure of the
// listing.
using Relist = std::function<const TextureList*(std::string& failure)>;

// The files of some rows of a list, watched for saves and written back into
// the archive as they settle. Each settled file goes through Import itself,
// on a copy of the list with only that file's row selected: the same
// checks, the same writer, one journal entry per file. The caller feeds in
// what the system's file notification reports and calls TakeSettled when
// NextDeadline comes.
class FileWatch {
 public:
  // Watches files of `format` in `folder`, the working folder when empty.
  explicit FileWatch(ImageFormat format, std::string folder = {}, std::chrono::milliseconds quiet = SettleTime());

  // Watches the files of rows `numbers` (from 1) of `list` as well. A file
  // that exists counts as seen as it is now, so only a later save is taken.
  void Add(const TextureList& list, const std::vector<int>& numbers);
  void Clear();

  // Whether each file goes into its row's copies as well (see ImportSelected).
  void SetWriteBack(WriteBack writeBack) { writeBack_ = writeBack; }

  ImageFormat format() const { return format_; }
  const std::string& folder() const { return folder_; }
  bool empty() const { return files_.empty(); }
  // The watched files' names in the folder, in the order they were added.
  std::vector<std::string> Files() const;
  bool Watches(const std::string& name) const;

  // Names that are not watched are ignored.
  void Note(const std::string& name, FileChange change, WatchClock::time_point when);
  // Every watched file may have been saved: the notification lost events.
  void NoteAllWritten(WatchClock::time_point when);
  std::optional<WatchClock::time_point> NextDeadline() const { return settler_.NextDeadline(); }

  // Imports each file whose save settled by `now` into `archive`, in name
  // order. A file that is missing, or the same file as when last seen, is
  // passed over silently. When the archive changed on disk since it was
  // listed, `relist` lists it again first and each row is found again by its
  // file's name.
  std::vector<WatchEvent> TakeSettled(WatchClock::time_point now, ArchiveBytes& archive, const Relist& relist);

  // The archive was listed again: each watched file's row is looked up anew.
  void Rebind(const TextureList& list);

 private:
  struct Watched {
    std::string name;
    std::optional<FileIdentity> lastSeen;
    int number = 0;  // its row in list_, 0 when the list has none
  };
  void CopyList(const TextureList& list);
  Watched* Find(const std::string& name);
  WatchEvent Take(Watched& file, ArchiveBytes& archive, const Relist& relist);

  ImageFormat format_;
  std::string folder_;
  std::chrono::milliseconds quiet_;
  WriteBack writeBack_ = WriteBack::kSelectedRows;
  SaveSettler settler_;
  PlainTextureList list_;  // the rows as listed, for the import
  std::vector<std::string> fileNames_;  // of each row of list_
  std::vector<Watched> files_;
};

// Whether importing `file` of `format` into `row` would write the bytes the
// archive holds now, however the file is encoded. A file that cannot be
// imported does not.
bool FileShowsRecord(const TextureRow& row, const ArchiveBytes& archive, const std::string& file, ImageFormat format);

// The identity of the file `name` now, or nothing when there is none.
std::optional<FileIdentity> IdentityIfPresent(const std::string& name);

}  // namespace pluckor
