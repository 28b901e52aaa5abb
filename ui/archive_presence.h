#pragma once

#include <QFileSystemWatcher>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace pluckor {

// Tells a window that another window lists the same archive. The first
// window to list it holds a lock file for it in the system's temporary
// folder (a lock whose process is gone counts as free); a later one finds
// the lock held, says so, and knocks on a file beside it that the first
// one watches, so both say it. The first one removes both files when it
// lets the archive go, so that nothing stays behind in the temporary folder.
class ArchivePresence : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~ArchivePresence() override;

  // The window now lists the archive at `path` (absolute), or none.
  void Follow(const QString& path, const QString& archiveName);

 signals:
  void otherWindow(const QString& line);

 private:
  void Release();

  std::unique_ptr<QLockFile> lock_;
  QFileSystemWatcher knocks_;
  QString knock_;
  QString path_;
  QString archiveName_;
};

}  // namespace pluckor
