#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "commands/file_watch.h"
#include "texture/image_format.h"

namespace pluckor {

class CommandRunner;

// Import → Watch Files in the window: a FileWatch fed by QFileSystemWatcher
// on the working folder and on each watched file, and woken by a timer when
// the next save settles. The watcher cannot tell a write that closed the file
// from one still going on, so every change counts as a possible end of a
// save; the settle time and Import's own checks cover the rest. Writes into
// the window's archive, so that the window's next command finds it as the
// watch left it, and never while one of the window's commands runs.
class WatchedFiles : public QObject {
  Q_OBJECT

 public:
  WatchedFiles(ArchiveBytes& archive, const CommandRunner& runner, QObject* parent = nullptr);

  // Lists the archive again after another program changed it (see Relist).
  void SetRelist(Relist relist) { relist_ = std::move(relist); }

  // Watches the files of `numbers` of `list` too, in `format` in `folder`
  // (the working folder when empty); the files watched before in another
  // format or folder are dropped.
  void Watch(const TextureList& list, const std::vector<int>& numbers, ImageFormat format, const std::string& folder);
  void Stop();
  // Whether each saved file goes into its row's copies as well.
  void SetWriteBack(WriteBack writeBack) {
    writeBack_ = writeBack;
    watch_.SetWriteBack(writeBack);
  }
  bool active() const { return !watch_.empty(); }
  std::vector<std::string> Files() const { return watch_.Files(); }
  const std::string& archiveName() const { return archiveName_; }
  // The list was read again: the rows are looked up anew.
  void Rebind(const TextureList& list) { watch_.Rebind(list); }

 signals:
  // One line per written or refused file.
  void eventLine(const QString& line);
  // A row's record was written: its preview and thumbnail are out of date.
  void rowWritten(const QString& rowText);

 private:
  void FileChanged(const QString& path);
  void ScanFolder();
  QString PathOf(const std::string& name) const;
  void WatchPath(const std::string& name);
  void Schedule();
  void TakeSettled();

  ArchiveBytes& archive_;
  const CommandRunner& runner_;
  std::string archiveName_;
  WriteBack writeBack_ = WriteBack::kSelectedRows;
  QString folder_;  // absolute
  FileWatch watch_;
  Relist relist_;
  QFileSystemWatcher watcher_;
  QHash<QString, std::string> names_;  // the watcher's path of each watched file, and its name
  QTimer settle_;
  QTimer folderScan_;  // one look at the folder for many notifications
};

}  // namespace pluckor
