/*
 * Draws a texture record into two persistent surfaces, colours and alpha, and shows them scaled
 * and scrolled. Paint fills the surfaces, picks the default zoom and sets the scroll bars;
 * paintEvent then works out each viewport pixel from the surfaces, the zoom and the bar values.
 * Keys, the wheel and SetZoom all change the zoom through ZoomAbout, which moves the bars to hold
 * a point of the texture in place. What is shown depends on zoom_, painted_ and the pane's size,
 * so a change to one of them has to be followed by UpdateScrollBars.
 */
#include "ui/preview_pane.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

namespace pluckor {
namespace {

constexpr ColourRef ToColourRef(QRgb rgb) {
  return MakeColourRef(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                       static_cast<std::uint8_t>(qBlue(rgb)));
}

// A ColourRef has red in its lowest byte and QRgb has blue there: 0x030201 becomes red 1, green 2,
// blue 3.
constexpr QRgb ToRgb(ColourRef colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

}  // namespace

PreviewPane::PreviewPane(QWidget* parent)
    : QAbstractScrollArea(parent), surface_(kWidth, kHeight, ToColourRef(kBackground)),
      alpha_(kWidth, kHeight, kOpaqueAlpha) {
  // No frame: the picture starts at the pane's top-left pixel.
  setFrameShape(QFrame::NoFrame);
  // Qt then does not erase the viewport before painting, which is enough because paintEvent fills
  // every pixel of it.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(16);
  }
  resize(kWidth, kHeight);
  RefreshImage();
}

void PreviewPane::Paint(const TextureRecord& record) {
  const PaintedArea area = PaintedAreaOf(record);
  // The sides are cut while still 64 bits wide, so the narrowing to int cannot overflow: 5000 x
  // 100 becomes 4096 x 100.
  painted_ = QSize(static_cast<int>(std::min<std::int64_t>(area.width, kLargestSide)),
                   static_cast<int>(std::min<std::int64_t>(area.height, kLargestSide)));
  // Both surfaces are grown to the same size because paintEvent reads them at the same
  // coordinates.
  surface_.GrowTo(painted_.width(), painted_.height());
  alpha_.GrowTo(painted_.width(), painted_.height());
  DrawTexturePreview(record, surface_);
  DrawTextureAlpha(record, alpha_);

  const RecordHeader& header = record.header();
  texture_ = {header.width, header.height, header.colors, {}};
  if (header.colors == 256 || header.colors == 16) {
    const std::span<const std::uint8_t> palette = record.HeaderPalette();
    texture_.palette.assign(palette.begin(), palette.end());
  }
  RefreshImage();

  // The whole pane is measured, not the viewport, which bars left from the last texture may have
  // narrowed. In a pane of 441 x 393, a texture 441 wide opens at 1x and one 442 wide is fitted.
  const QSize pane = size();
  zoom_ = painted_.width() > pane.width() || painted_.height() > pane.height() ? kFit : 1;
  UpdateScrollBars();
  // A bar clamps its value to its range, so the ranges are set before the values.
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
  emit zoomChanged(zoom_);
}

void PreviewPane::ClearImage() {
  surface_ = PixelSurface(kWidth, kHeight, ToColourRef(kBackground));
  alpha_ = AlphaSurface(kWidth, kHeight, kOpaqueAlpha);
  texture_ = {};
  // With nothing painted the scaled size is zero, which takes both bars away. The zoom itself
  // stays as it was.
  painted_ = {};
  RefreshImage();
  UpdateScrollBars();
  viewport()->update();
}

// Copies surface_ into image_, so it has to run after each change to surface_. The pane itself is
// painted from the surfaces, not from this copy.
void PreviewPane::RefreshImage() {
  image_ = QImage(surface_.width(), surface_.height(), QImage::Format_RGB32);
  for (int y = 0; y < surface_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = 0; x < surface_.width(); ++x) line[x] = ToRgb(surface_.Pixel(x, y));
  }
}

PreviewPane::Scale PreviewPane::ScaleOf(int zoom) const {
  if (zoom != kFit) return {zoom, 1};
  // With no texture the scale is 1/1, which keeps the divisions below from dividing by zero.
  if (painted_.isEmpty()) return {};
  const std::int64_t width = painted_.width();
  const std::int64_t height = painted_.height();
  // The fit leaves nothing to scroll, so it has the whole pane, without bars.
  const QSize pane = size();
  if (width <= pane.width() && height <= pane.height()) {
    // The smaller whole quotient wins: 100 x 100 in 441 x 393 allows 4 across but 3 down, so it
    // shows at 3x.
    return {std::max<std::int64_t>(1, std::min(pane.width() / width, pane.height() / height)), 1};
  }
  // The side that needs the stronger shrink sets the ratio.
  if (pane.width() * height <= pane.height() * width) return {pane.width(), width};
  return {pane.height(), height};
}

QSize PreviewPane::Scaled(Scale scale) const {
  // The division rounds down, so a fitted texture never comes out larger than the pane.
  return QSize(static_cast<int>(painted_.width() * scale.numerator / scale.denominator),
               static_cast<int>(painted_.height() * scale.numerator / scale.denominator));
}

QPoint PreviewPane::Scrolled() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

QRect PreviewPane::TextureInView() const {
  return QRect(-Scrolled(), Scaled(ScaleOf(zoom_))).intersected(viewport()->rect());
}

QSize PreviewPane::ViewSize() const {
  const QSize shown = Scaled(ScaleOf(zoom_));
  const QSize pane = size();  // the pane has no frame
  const int high = horizontalScrollBar()->sizeHint().height();
  const int wide = verticalScrollBar()->sizeHint().width();
  bool across = shown.width() > pane.width();
  bool down = shown.height() > pane.height();
  // One bar takes room from the other direction.
  down = down || (across && shown.height() > pane.height() - high);
  across = across || (down && shown.width() > pane.width() - wide);
  return {pane.width() - (down ? wide : 0), pane.height() - (across ? high : 0)};
}

void PreviewPane::UpdateScrollBars() {
  const QSize shown = Scaled(ScaleOf(zoom_));
  const QSize view = ViewSize();
  horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setPageStep(view.height());
  // Shown or hidden at once, not when the scroll area hears of the ranges.
  setHorizontalScrollBarPolicy(shown.width() > view.width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(shown.height() > view.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void PreviewPane::SetZoom(int zoom) { ZoomAbout(zoom, TextureInView().center(), std::nullopt); }

void PreviewPane::ZoomIn() { SetZoom(StepFrom(zoom_, true)); }

void PreviewPane::ZoomOut() { SetZoom(StepFrom(zoom_, false)); }

// Compares factors with the fraction by cross-multiplying, so a fit between two factors steps to
// its true neighbour: from a fit at 3x, up gives 4 and down gives 2. Below the smallest factor the
// fit is taken only if it shrinks further; otherwise the zoom stays.
int PreviewPane::StepFrom(int zoom, bool up) const {
  const Scale shown = ScaleOf(zoom);
  if (up) {
    for (int factor : kZoomFactors) {
      if (factor * shown.denominator > shown.numerator) return factor;
    }
    return zoom;
  }
  for (auto factor = kZoomFactors.rbegin(); factor != kZoomFactors.rend(); ++factor) {
    if (*factor * shown.denominator < shown.numerator) return *factor;
  }
  const Scale fit = ScaleOf(kFit);
  return fit.numerator * shown.denominator < shown.numerator * fit.denominator ? kFit : zoom;
}

void PreviewPane::ZoomAbout(int zoom, QPoint from, std::optional<QPoint> to) {
  const Scale before = ScaleOf(zoom_);
  // The point of the texture in the middle of pane pixel `from`, in texture
  // pixels.
  const QPointF half(0.5, 0.5);
  // This uses the old scale and scroll values, so it must come before zoom_ and the bars change.
  // Going from 1x to 2x about pane pixel 10, unscrolled, the point is 10.5; it scales to 21, less
  // the target 10.5 leaves 10.5, and the bar is set to 11. Pane pixel 10 then shows texture pixel
  // (11 + 10) / 2 = 10, as before.
  const QPointF point = (QPointF(Scrolled() + from) + half) * static_cast<double>(before.denominator) /
                        static_cast<double>(before.numerator);
  zoom_ = zoom;
  UpdateScrollBars();
  const Scale after = ScaleOf(zoom_);
  const QPointF target = QPointF(to.value_or(QRect(QPoint(), ViewSize()).center())) + half;
  const QPointF scrolled = point * static_cast<double>(after.numerator) / static_cast<double>(after.denominator) - target;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.y())));
  viewport()->update();
  emit zoomChanged(zoom_);
}

void PreviewPane::SetAlphaView(bool on) {
  alphaView_ = on;
  viewport()->update();
}

void PreviewPane::paintEvent(QPaintEvent*) {
  const QRect view = viewport()->rect();
  const Scale scale = ScaleOf(zoom_);
  const int left = Scrolled().x();
  const int top = Scrolled().y();

  // Nearest neighbour: each pane pixel shows the image pixel it falls in.
  std::vector<int> columns(static_cast<std::size_t>(view.width()));
  for (int x = 0; x < view.width(); ++x) {
    // Dividing by the scale rounds down: at 2x, scrolled by 3, pane pixel 0 shows column 1. The
    // limit is the surface, not painted_, so round a smaller texture the pane shows whatever the
    // persistent image holds there; -1 marks columns beyond the image.
    const std::int64_t column = (left + x) * scale.denominator / scale.numerator;
    columns[static_cast<std::size_t>(x)] = column < surface_.width() ? static_cast<int>(column) : -1;
  }
  QImage frame(view.size(), QImage::Format_RGB32);
  for (int y = 0; y < view.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
    const std::int64_t row = (top + y) * scale.denominator / scale.numerator;
    for (int x = 0; x < view.width(); ++x) {
      const int column = columns[static_cast<std::size_t>(x)];
      if (row >= surface_.height() || column < 0) {
        line[x] = kBackground;
        continue;
      }
      ColourRef colour = surface_.Pixel(column, static_cast<int>(row));
      // The checkerboard is taken at scrolled pane coordinates, so it moves with the texture but
      // does not grow with the zoom.
      if (alphaView_) colour = OverBackground(colour, alpha_.Pixel(column, static_cast<int>(row)), CheckerboardAt(left + x, top + y));
      line[x] = ToRgb(colour);
    }
  }
  QPainter painter(viewport());
  painter.drawImage(0, 0, frame);
}

void PreviewPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The fit and the room beside the bars both depend on the pane's size.
  UpdateScrollBars();
}

void PreviewPane::scrollContentsBy(int, int) { viewport()->update(); }

void PreviewPane::mouseReleaseEvent(QMouseEvent* event) {
  // A button released outside the viewport does not close the preview, so a press can be taken
  // back by dragging off.
  if (event->button() == Qt::LeftButton && viewport()->rect().contains(event->position().toPoint())) {
    emit closeRequested();
  }
}

void PreviewPane::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      emit closeRequested();
      return;
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so the key works without Shift too.
    case Qt::Key_Equal:
      ZoomIn();
      return;
    case Qt::Key_Minus:
      ZoomOut();
      return;
    case Qt::Key_0:
      SetZoom(kFit);
      return;
    default:
      // The arrows scroll a single step, Page Up and Down a page.
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void PreviewPane::wheelEvent(QWheelEvent* event) {
  const int turn = event->angleDelta().y();
  if (!(event->modifiers() & Qt::ControlModifier)) {
    // Without Ctrl the wheel scrolls, down when there is room down.
    const bool roomDown = verticalScrollBar()->maximum() > 0;
    QCoreApplication::sendEvent(roomDown ? verticalScrollBar() : horizontalScrollBar(), event);
    return;
  }
  // A point beside the texture zooms about the nearest point of it.
  const QRect texture = TextureInView();
  const QPoint at = event->position().toPoint();
  // An empty rectangle has its right edge one less than its left, and std::clamp needs its bounds
  // in order; hence the max.
  const QPoint anchor(std::clamp(at.x(), texture.left(), std::max(texture.left(), texture.right())),
                      std::clamp(at.y(), texture.top(), std::max(texture.top(), texture.bottom())));
  // The same point is given as source and target, which keeps it under the mouse. A turn of zero,
  // as from a sideways wheel, changes nothing.
  if (turn != 0) ZoomAbout(StepFrom(zoom_, turn > 0), anchor, anchor);
  event->accept();
}

}  // namespace pluckor
