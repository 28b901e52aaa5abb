#include "ui/preview_pane.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace pluckor {
namespace {

constexpr ColourRef ToColourRef(QRgb rgb) {
  return MakeColourRef(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                       static_cast<std::uint8_t>(qBlue(rgb)));
}

constexpr QRgb ToRgb(ColourRef colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

constexpr int kCheckerSquare = 8;
constexpr ColourRef kCheckerLight = 0xFFFFFF;
constexpr ColourRef kCheckerDark = 0xCCCCCC;

}  // namespace

PreviewPane::PreviewPane(QWidget* parent)
    : QWidget(parent), surface_(kWidth, kHeight, ToColourRef(kBackground)), alpha_(kWidth, kHeight, kOpaqueAlpha),
      horizontal_(new QScrollBar(Qt::Horizontal, this)), vertical_(new QScrollBar(Qt::Vertical, this)) {
  resize(kWidth, kHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    bar->hide();
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  }
  RefreshImage();
}

ColourRef PreviewPane::CheckerAt(int x, int y) {
  return (x / kCheckerSquare + y / kCheckerSquare) % 2 == 0 ? kCheckerLight : kCheckerDark;
}

void PreviewPane::Paint(const TextureRecord& record) {
  const PaintedArea area = PaintedAreaOf(record);
  painted_ = QSize(static_cast<int>(std::min<std::int64_t>(area.width, kLargestSide)),
                   static_cast<int>(std::min<std::int64_t>(area.height, kLargestSide)));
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

  const bool larger = painted_.width() > width() || painted_.height() > height();
  zoom_ = larger ? kFit : 1;
  horizontal_->setValue(0);
  vertical_->setValue(0);
  PlaceScrollBars();
  update();
  emit zoomChanged(zoom_);
}

void PreviewPane::ClearImage() {
  surface_ = PixelSurface(kWidth, kHeight, ToColourRef(kBackground));
  alpha_ = AlphaSurface(kWidth, kHeight, kOpaqueAlpha);
  texture_ = {};
  painted_ = {};
  RefreshImage();
  PlaceScrollBars();
  update();
}

void PreviewPane::RefreshImage() {
  image_ = QImage(surface_.width(), surface_.height(), QImage::Format_RGB32);
  for (int y = 0; y < surface_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = 0; x < surface_.width(); ++x) line[x] = ToRgb(surface_.Pixel(x, y));
  }
}

PreviewPane::Scale PreviewPane::ScaleOf(int zoom) const {
  if (zoom != kFit) return {zoom, 1};
  if (painted_.isEmpty()) return {};
  const std::int64_t width = painted_.width();
  const std::int64_t height = painted_.height();
  if (width <= this->width() && height <= this->height()) {
    return {std::max<std::int64_t>(1, std::min(this->width() / width, this->height() / height)), 1};
  }
  // The side that needs the stronger shrink sets the ratio.
  if (this->width() * height <= this->height() * width) return {this->width(), width};
  return {this->height(), height};
}

QSize PreviewPane::Scaled(Scale scale) const {
  return QSize(static_cast<int>(painted_.width() * scale.numerator / scale.denominator),
               static_cast<int>(painted_.height() * scale.numerator / scale.denominator));
}

QRect PreviewPane::Viewport() const {
  return QRect(0, 0, width() - (vertical_->isHidden() ? 0 : vertical_->width()),
               height() - (horizontal_->isHidden() ? 0 : horizontal_->height()));
}

QPoint PreviewPane::Scrolled() const {
  return {horizontal_->isHidden() ? 0 : horizontal_->value(), vertical_->isHidden() ? 0 : vertical_->value()};
}

void PreviewPane::PlaceScrollBars() {
  const QSize shown = Scaled(ScaleOf(zoom_));
  const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool across = shown.width() > width();
  bool down = shown.height() > height();
  // One bar takes room from the other direction.
  down = down || (across && shown.height() > height() - thickness);
  across = across || (down && shown.width() > width() - thickness);
  const QSize view(width() - (down ? thickness : 0), height() - (across ? thickness : 0));

  horizontal_->setGeometry(0, view.height(), view.width(), thickness);
  vertical_->setGeometry(view.width(), 0, thickness, view.height());
  horizontal_->setRange(0, std::max(0, shown.width() - view.width()));
  vertical_->setRange(0, std::max(0, shown.height() - view.height()));
  horizontal_->setPageStep(view.width());
  vertical_->setPageStep(view.height());
  for (QScrollBar* bar : {horizontal_, vertical_}) bar->setSingleStep(16);
  horizontal_->setVisible(across);
  vertical_->setVisible(down);
}

void PreviewPane::SetZoom(int zoom) { ZoomAround(zoom, Viewport().center()); }

void PreviewPane::ZoomIn() { ZoomAround(StepFrom(zoom_, true), Viewport().center()); }

void PreviewPane::ZoomOut() { ZoomAround(StepFrom(zoom_, false), Viewport().center()); }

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

void PreviewPane::ZoomAround(int zoom, QPointF anchor) {
  const Scale before = ScaleOf(zoom_);
  const QPointF scrolled = Scrolled();
  const QPointF point = (scrolled + anchor) * static_cast<double>(before.denominator) / static_cast<double>(before.numerator);
  zoom_ = zoom;
  PlaceScrollBars();
  const Scale after = ScaleOf(zoom_);
  const QPointF moved = point * static_cast<double>(after.numerator) / static_cast<double>(after.denominator) - anchor;
  horizontal_->setValue(static_cast<int>(moved.x()));
  vertical_->setValue(static_cast<int>(moved.y()));
  update();
  emit zoomChanged(zoom_);
}

void PreviewPane::SetAlphaView(bool on) {
  alphaView_ = on;
  update();
}

void PreviewPane::paintEvent(QPaintEvent*) {
  const QRect view = Viewport();
  const Scale scale = ScaleOf(zoom_);
  const int left = Scrolled().x();
  const int top = Scrolled().y();

  // Nearest neighbour: each pane pixel shows the image pixel it falls in.
  std::vector<int> columns(static_cast<std::size_t>(view.width()));
  for (int x = 0; x < view.width(); ++x) {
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
      if (alphaView_) colour = OverBackground(colour, alpha_.Pixel(column, static_cast<int>(row)), CheckerAt(left + x, top + y));
      line[x] = ToRgb(colour);
    }
  }
  QPainter painter(this);
  painter.drawImage(0, 0, frame);
  // The corner between two scroll bars.
  painter.fillRect(QRect(view.right() + 1, view.bottom() + 1, width() - view.width(), height() - view.height()),
                   palette().window());
}

void PreviewPane::resizeEvent(QResizeEvent*) { PlaceScrollBars(); }

void PreviewPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && Viewport().contains(event->position().toPoint())) emit closeRequested();
}

void PreviewPane::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      emit closeRequested();
      return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomIn();
      return;
    case Qt::Key_Minus:
      ZoomOut();
      return;
    case Qt::Key_0:
      SetZoom(kFit);
      return;
    case Qt::Key_Left:
      horizontal_->triggerAction(QScrollBar::SliderSingleStepSub);
      return;
    case Qt::Key_Right:
      horizontal_->triggerAction(QScrollBar::SliderSingleStepAdd);
      return;
    case Qt::Key_Up:
      vertical_->triggerAction(QScrollBar::SliderSingleStepSub);
      return;
    case Qt::Key_Down:
      vertical_->triggerAction(QScrollBar::SliderSingleStepAdd);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PreviewPane::wheelEvent(QWheelEvent* event) {
  const int turn = event->angleDelta().y();
  if (!(event->modifiers() & Qt::ControlModifier)) {
    // Without Ctrl the wheel scrolls, down when there is room down.
    QCoreApplication::sendEvent(vertical_->isHidden() ? horizontal_ : vertical_, event);
    return;
  }
  if (turn != 0) ZoomAround(StepFrom(zoom_, turn > 0), event->position());
  event->accept();
}

}  // namespace pluckor
