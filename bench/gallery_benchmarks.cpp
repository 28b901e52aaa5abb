#include "bench/gallery_benchmarks.h"

#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <stdexcept>

#include "bench/engine_benchmarks.h"
#include "bench/timing.h"
#include "bench/window_controls.h"
#include "ui/gallery_view.h"
#include "ui/main_window.h"

namespace pluckor::bench {
namespace {

// A shown window with the archive listed, and its gallery at hand.
class GalleryWindow {
 public:
  explicit GalleryWindow(const std::string& archiveName) : window_(messages_) {
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_)) throw std::runtime_error("the window was never shown");
    FindControl<QComboBox>(window_, "ArchiveName")->setEditText(QString::fromStdString(archiveName));
    GetTextures();
    gallery_ = FindControl<GalleryView>(window_, "Gallery");
    gallery_->viewport()->installEventFilter(&paintWatch_);
    paintWatch_.gallery = gallery_;
  }

  GalleryView& gallery() { return *gallery_; }
  void GetTextures() {
    FindControl<QAction>(window_, "GetTextures")->trigger();
    QCoreApplication::processEvents();
  }
  void Show(bool gallery) { FindControl<QAction>(window_, gallery ? "ViewGallery" : "ViewList")->trigger(); }

  // Handles events until the gallery has painted cells with thumbnails.
  void WaitForCells() {
    paintWatch_.painted = false;
    while (!paintWatch_.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

  // One page further down, painted at once.
  void PageDown() {
    gallery_->verticalScrollBar()->triggerAction(QScrollBar::SliderPageStepAdd);
    gallery_->viewport()->repaint();
  }
  bool AtEnd() const { return gallery_->verticalScrollBar()->value() == gallery_->verticalScrollBar()->maximum(); }

 private:
  class PaintWatch : public QObject {
   public:
    bool eventFilter(QObject*, QEvent* event) override {
      // Laid out, so that the paint draws cells.
      if (event->type() == QEvent::Paint && gallery->visualRect(gallery->model()->index(0, 0)).isValid()) {
        painted = true;
      }
      return false;
    }
    GalleryView* gallery = nullptr;
    bool painted = false;
  };

  ConfirmingMessages messages_;
  MainWindow window_;
  GalleryView* gallery_ = nullptr;
  PaintWatch paintWatch_;
};

}  // namespace

std::vector<Result> BenchmarkGallery(const std::string& archiveName, int repetitions) {
  GalleryWindow window(archiveName);
  // Listed afresh each time, so that the switch lays out every row and
  // decodes the first screen's thumbnails.
  const double firstScreen = MeasureMedian(repetitions, {[&] {
                                                           window.Show(false);
                                                           window.GetTextures();
                                                         },
                                                         [&] {
                                                           window.Show(true);
                                                           window.WaitForCells();
                                                         }});
  // Each page goes into rows whose thumbnails are not decoded yet.
  window.gallery().RefreshAll();
  window.gallery().scrollToTop();
  const double page = MeasureMedian(4 * repetitions, {[] {}, [&] { window.PageDown(); }});
  const std::string rows = std::to_string(window.gallery().model()->rowCount());
  return {{"gallery first screen, " + rows + " rows", archiveName, firstScreen, std::nullopt, Goal::Milliseconds(300)},
          {"gallery one page scrolled", archiveName, page, std::nullopt, Goal::Milliseconds(16)}};
}

void RunGallerySession(const std::string& archiveName) {
  GalleryWindow window(archiveName);
  window.Show(true);
  window.WaitForCells();
  while (!window.AtEnd()) window.PageDown();
}

}  // namespace pluckor::bench
