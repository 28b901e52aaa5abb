#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <set>

class QLockFile;
class QMimeData;
class QTemporaryDir;

namespace pluckor {

// The folders that rows dragged out of the window are exported into, one
// per drag, inside a folder of the window's own in the system's temporary
// folder. A file manager copies a drag's files after the drop, maybe after
// the window has closed: so the files of a drag that a drop took stay when
// the window closes, and a later window removes them once they are an hour
// old; those of a drag that no drop took go with the window.
class DragFolders {
 public:
  DragFolders();
  ~DragFolders();
  DragFolders(const DragFolders&) = delete;
  DragFolders& operator=(const DragFolders&) = delete;

  // A new empty folder for the next drag, or nothing when none can be made.
  std::optional<QString> Next();
  // What the drag of the files in `folder` (a folder Next gave) offers:
  // their `urls`, and a note when a drop takes them.
  QMimeData* Offer(const QString& folder, const QList<QUrl>& urls) const;

 private:
  // Removes the folders of windows that have ended whose last drag is an
  // hour old.
  static void RemoveLeftovers();

  std::unique_ptr<QTemporaryDir> root_;
  std::unique_ptr<QLockFile> owner_;  // held while the window lives
  int drags_ = 0;
  std::shared_ptr<std::set<QString>> taken_ = std::make_shared<std::set<QString>>();
};

}  // namespace pluckor
