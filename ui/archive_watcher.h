#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include "archive/archive_bytes.h"

namespace pluckor {

class CommandRunner;

// Watches the listed archive and its undo journal, and the journal of the
// archive the window names, for changes by other programs. Our own
// commands leave the archive as the list knows it, so a change shows only
// once no command is running, and once per listing; any change to these
// files is told each time.
class ArchiveWatcher : public QObject {
  Q_OBJECT

 public:
  // `archive` is the window's copy of the listed archive; both it and
  // `runner` must outlive the watcher.
  ArchiveWatcher(const ArchiveBytes& archive, const CommandRunner& runner, QObject* parent);

  // The archive was listed (or closed), or the folder changed: watches it
  // anew.
  void Follow();
  // The window names `archiveName`, listed or not: its journal is watched
  // too.
  void WatchJournalOf(const std::string& archiveName);
  // Whether the file on disk is no longer what the list was read from.
  bool ChangedOnDisk() const;

 signals:
  // Another program changed the listed archive.
  void changedOnDisk(const QString& archiveName);
  // The archive or a journal may have changed, by a command of ours or
  // another program's.
  void filesChanged();

 private:
  void Check();
  void WatchFiles();

  const ArchiveBytes& archive_;
  const CommandRunner& runner_;
  QFileSystemWatcher watcher_;
  QTimer check_;
  bool told_ = false;
  std::string named_;
};

}  // namespace pluckor
