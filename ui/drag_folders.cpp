#include "ui/drag_folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLockFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <utility>

namespace pluckor {
namespace {

constexpr const char* kRootPattern = "pluckor-drag-";
constexpr const char* kOwnerLock = "window.lock";
constexpr qint64 kLeftoverSeconds = 60 * 60;

// Drag data that notes when a drop takes the files: a file manager asks
// for their names while the drag passes over it, or once it is dropped, and
// copies them after the drop. A drag cancelled with Escape takes nothing,
// though a file manager asked. The drag watches the keys and the mouse from
// its start, ahead of the drag itself, which keeps them.
class DraggedFiles : public QMimeData {
 public:
  explicit DraggedFiles(std::function<void()> taken) : taken_(std::move(taken)) {
    QTimer::singleShot(0, this, [this] { QCoreApplication::instance()->installEventFilter(this); });
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType == QLatin1String("text/uri-list")) {
      asked_ = true;
      NoteTaken();
    }
    return QMimeData::retrieveData(mimeType, type);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      cancelled_ = true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      dropped_ = !cancelled_;
      NoteTaken();
    }
    return QMimeData::eventFilter(watched, event);
  }

 private:
  void NoteTaken() const {
    if (asked_ && dropped_) taken_();
  }

  std::function<void()> taken_;
  mutable bool asked_ = false;
  bool cancelled_ = false;
  bool dropped_ = false;
};

// When anything in `folder` was last written.
QDateTime LastWritten(const QString& folder) {
  QDateTime last = QFileInfo(folder).lastModified();
  QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (entries.hasNext()) last = std::max(last, entries.nextFileInfo().lastModified());
  return last;
}

}  // namespace

DragFolders::DragFolders() { RemoveLeftovers(); }

DragFolders::~DragFolders() {
  if (!root_ || !root_->isValid()) return;
  if (taken_->empty()) return;  // the root goes whole
  root_->setAutoRemove(false);
  for (const QString& drag : QDir(root_->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString folder = root_->filePath(drag);
    if (!taken_->contains(folder)) QDir(folder).removeRecursively();
  }
  // Released, the lock tells a later window that these are leftovers.
  owner_.reset();
}

std::optional<QString> DragFolders::Next() {
  if (!root_) {
    root_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + kRootPattern + "XXXXXX");
    if (root_->isValid()) {
      owner_ = std::make_unique<QLockFile>(root_->filePath(kOwnerLock));
      owner_->tryLock(0);
    }
  }
  const QString folder = root_->filePath(QString::number(++drags_));
  if (!root_->isValid() || !QDir().mkpath(folder)) return std::nullopt;
  return folder;
}

QMimeData* DragFolders::Offer(const QString& folder, const QList<QUrl>& urls) const {
  auto* data = new DraggedFiles([taken = taken_, folder] { taken->insert(folder); });
  data->setUrls(urls);
  return data;
}

void DragFolders::RemoveLeftovers() {
  const QDateTime old = QDateTime::currentDateTime().addSecs(-kLeftoverSeconds);
  const QDir temporary(QDir::tempPath());
  for (const QString& name : temporary.entryList({QString(kRootPattern) + "*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString root = temporary.filePath(name);
    if (LastWritten(root) > old) continue;
    // A window that lives holds its lock, however long; one that ended, or
    // crashed, not.
    QLockFile owner(QDir(root).filePath(kOwnerLock));
    owner.setStaleLockTime(0);
    if (!owner.tryLock(0)) continue;
    owner.unlock();
    QDir(root).removeRecursively();
  }
}

}  // namespace pluckor
