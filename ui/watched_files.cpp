#include "ui/watched_files.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "ui/command_runner.h"

namespace pluckor {

WatchedFiles::WatchedFiles(ArchiveBytes& archive, const CommandRunner& runner, QObject* parent)
    : QObject(parent), archive_(archive), runner_(runner), watch_(ImageFormat::kBmp) {
  settle_.setSingleShot(true);
  settle_.setTimerType(Qt::PreciseTimer);
  connect(&settle_, &QTimer::timeout, this, &WatchedFiles::TakeSettled);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &WatchedFiles::FileChanged);
  // An export into the folder notifies once per file it writes.
  folderScan_.setSingleShot(true);
  folderScan_.setInterval(20);
  connect(&folderScan_, &QTimer::timeout, this, &WatchedFiles::ScanFolder);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (!folderScan_.isActive()) folderScan_.start();
  });
}

QString WatchedFiles::PathOf(const std::string& name) const {
  return QDir(folder_).absoluteFilePath(QString::fromStdString(name));
}

void WatchedFiles::Watch(const TextureList& list, const std::vector<int>& numbers, ImageFormat format,
                         const std::string& folder) {
  if (watch_.format() != format || watch_.folder() != folder || archiveName_ != archive_.name) Stop();
  if (watch_.empty()) {
    watch_ = FileWatch(format, folder);
    watch_.SetWriteBack(writeBack_);
  }
  archiveName_ = archive_.name;
  folder_ = QDir(QString::fromStdString(folder)).absolutePath();
  watch_.Add(list, numbers);
  if (!watcher_.directories().contains(folder_)) watcher_.addPath(folder_);
  for (const std::string& name : watch_.Files()) WatchPath(name);
}

void WatchedFiles::Stop() {
  watch_.Clear();
  names_.clear();
  settle_.stop();
  folderScan_.stop();
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
}

// A file is watched while it exists; a missing one is found again through
// the folder.
void WatchedFiles::WatchPath(const std::string& name) {
  const QString path = PathOf(name);
  names_.insert(path, name);
  if (QFile::exists(path) && !watcher_.files().contains(path)) watcher_.addPath(path);
}

void WatchedFiles::FileChanged(const QString& path) {
  const auto name = names_.constFind(path);
  if (name == names_.constEnd()) return;
  // A file replaced by a rename drops out of the watcher; its new file is
  // watched from here on.
  const bool present = QFile::exists(path);
  if (present && !watcher_.files().contains(path)) watcher_.addPath(path);
  watch_.Note(*name, present ? FileChange::kWritten : FileChange::kGone, WatchClock::now());
  Schedule();
}

// Something came, went or was renamed in the folder: a watched file that
// the watcher lost and that is back was saved under its name.
void WatchedFiles::ScanFolder() {
  const QStringList files = watcher_.files();
  const QSet<QString> watched(files.begin(), files.end());
  for (auto name = names_.constBegin(); name != names_.constEnd(); ++name) {
    if (watched.contains(name.key()) || !QFile::exists(name.key())) continue;
    watcher_.addPath(name.key());
    watch_.Note(name.value(), FileChange::kRenamedOnto, WatchClock::now());
  }
  Schedule();
}

void WatchedFiles::Schedule() {
  const std::optional<WatchClock::time_point> next = watch_.NextDeadline();
  if (!next) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - WatchClock::now());
  settle_.start(std::max<int>(0, static_cast<int>(wait.count())));
}

void WatchedFiles::TakeSettled() {
  // A command of the window is running and may be writing into the
  // archive: the saves wait until it has ended.
  if (runner_.running()) {
    settle_.start(100);
    return;
  }
  for (const WatchEvent& event : watch_.TakeSettled(WatchClock::now(), archive_, relist_)) {
    emit eventLine(QString::fromStdString(event.line));
    if (event.written) emit rowWritten(QString::fromLatin1(event.row.data(), static_cast<qsizetype>(event.row.size())));
  }
  Schedule();
}

}  // namespace pluckor
