#include "ui/archive_watcher.h"

#include <QDir>
#include <QFile>
#include <vector>

#include "archive/failure.h"
#include "archive/journal_format.h"
#include "ui/command_runner.h"

namespace pluckor {

ArchiveWatcher::ArchiveWatcher(const ArchiveBytes& archive, const CommandRunner& runner, QObject* parent)
    : QObject(parent), archive_(archive), runner_(runner) {
  // The folder's notifications come once per file that an export writes, so
  // they only start one check a moment later.
  check_.setSingleShot(true);
  check_.setInterval(100);
  connect(&check_, &QTimer::timeout, this, &ArchiveWatcher::Check);
  const auto checkSoon = [this] {
    if (!check_.isActive()) check_.start();
  };
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, checkSoon);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, checkSoon);
}

void ArchiveWatcher::Follow() {
  told_ = false;
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  // The folder tells when the journal appears or goes, the file itself when
  // a command appends to it or rewrites a state in place.
  watcher_.addPath(QDir::currentPath());
  WatchFiles();
}

void ArchiveWatcher::WatchJournalOf(const std::string& archiveName) {
  named_ = archiveName;
  WatchFiles();
}

void ArchiveWatcher::WatchFiles() {
  // A file replaced by a rename drops out of the watcher, and the journal
  // comes and goes.
  std::vector<std::string> names = {journal::JournalPath(named_)};
  if (archive_.isOpen()) names.insert(names.end(), {archive_.name, journal::JournalPath(archive_.name)});
  for (const std::string& name : names) {
    if (name == journal::JournalPath({})) continue;
    const QString path = QDir::current().absoluteFilePath(QString::fromStdString(name));
    if (QFile::exists(path) && !watcher_.files().contains(path)) watcher_.addPath(path);
  }
}

bool ArchiveWatcher::ChangedOnDisk() const {
  if (!archive_.isOpen()) return false;
  try {
    archive_.RequireUnchanged();
    return false;
  } catch (const FailureError&) {
    return true;
  }
}

void ArchiveWatcher::Check() {
  WatchFiles();
  // A command of ours may be writing; the archive is as the list knows it
  // once the command has ended.
  if (runner_.running()) {
    check_.start();
    return;
  }
  // The journal is told each time, as what undo can do follows it; the
  // list only once, as it is read again only when the user asks.
  emit filesChanged();
  if (told_ || !ChangedOnDisk()) return;
  told_ = true;
  emit changedOnDisk(QString::fromStdString(archive_.name));
}

}  // namespace pluckor
