#include "ui/preview_pane.h"

#include <QMouseEvent>
#include <QPainter>

namespace pluckor {
namespace {

constexpr ColourRef ToColourRef(QRgb rgb) {
  return MakeColourRef(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                       static_cast<std::uint8_t>(qBlue(rgb)));
}

constexpr QRgb ToRgb(ColourRef colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

}  // namespace

PreviewPane::PreviewPane(QWidget* parent)
    : QWidget(parent), surface_(kWidth, kHeight, ToColourRef(kBackground)), image_(kWidth, kHeight, QImage::Format_RGB32) {
  image_.fill(kBackground);
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPane::ShowSurface() {
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = 0; x < kWidth; ++x) line[x] = ToRgb(surface_.Pixel(x, y));
  }
  update();
}

void PreviewPane::ClearImage() {
  surface_.Clear();
  image_.fill(kBackground);
  update();
}

void PreviewPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void PreviewPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace pluckor
