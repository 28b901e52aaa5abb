/*
 * Lets windows on one archive find each other through two temporary files named after a hash of
 * its path. Follow first gives up the former archive, then either takes the lock and watches the
 * knock file, or finds the lock held and writes to that file.
 */
#include "ui/archive_presence.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pluckor {

ArchivePresence::~ArchivePresence() { Release(); }

// Only the lock's holder removes the knock file, and does so before letting the lock go, so it
// can't delete the file of a next holder. Disconnecting keeps handlers from piling up over several
// archives.
void ArchivePresence::Release() {
  if (!knocks_.files().isEmpty()) knocks_.removePaths(knocks_.files());
  knocks_.disconnect(this);
  if (lock_) QFile::remove(knock_);
  lock_.reset();
}

void ArchivePresence::Follow(const QString& path, const QString& archiveName) {
  // Listed again, the same archive has been told of.
  if (path == path_) return;
  path_ = path;
  Release();
  archiveName_ = archiveName;
  if (path.isEmpty()) return;
  // Links and other spellings of one file give the same key; the result is empty for a missing
  // file, and then the path itself is hashed.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  const QString key = QString::fromLatin1(
      QCryptographicHash::hash((canonical.isEmpty() ? path : canonical).toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(20));
  const QString base = QDir::temp().filePath("pluckor-window-" + key);
  auto lock = std::make_unique<QLockFile>(base + ".lock");
  const QString knock = base + ".knock";
  if (lock->tryLock(0)) {
    lock_ = std::move(lock);
    knock_ = knock;
    QFile(knock).open(QIODevice::WriteOnly);
    knocks_.addPath(knock);
    connect(&knocks_, &QFileSystemWatcher::fileChanged, this, [this, knock] {
      if (!knocks_.files().contains(knock) && QFile::exists(knock)) knocks_.addPath(knock);
      emit otherWindow("Another window lists " + archiveName_ +
                       " too: what it writes shows here as a change on disk");
    });
    return;
  }
  if (lock->error() != QLockFile::LockFailedError) return;
  qint64 pid = 0;
  QString host;
  QString application;
  lock->getLockInfo(&pid, &host, &application);
  emit otherWindow("Another window (process " + QString::number(pid) + ") lists " + archiveName_ +
                   " too: what it writes shows here as a change on disk");
  // Only on the first window's own file, which goes with it.
  QFile file(knock);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly)) {
    file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
  }
}

}  // namespace pluckor
