#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "texture/preview_pixels.h"
#include "texture/texture_record.h"

namespace pluckor {

// The preview pane. What is painted on it stays in its persistent
// image until ClearImage(); the image is at least the pane's start size and
// grows to hold a larger texture. The pane shows the image zoomed without
// smoothing, from its top-left corner, with scroll bars while the zoomed
// texture is larger than the pane, and in the alpha view over a
// checkerboard. Zooming keeps in place the point under the mouse (the wheel)
// or the middle of what shows of the texture (keys, the zoom box).
class PreviewPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kWidth = 441;
  static constexpr int kHeight = 393;
  // The most of a texture's side that the image holds; a larger texture is
  // cut there, so that a header's size alone cannot exhaust the memory.
  static constexpr int kLargestSide = 4096;
  // The zoom that fits the texture into the pane: shrunk by the exact ratio,
  // enlarged by a whole factor.
  static constexpr int kFit = 0;
  static constexpr std::array<int, 4> kZoomFactors = {1, 2, 4, 8};

  // The header's account of the texture painted last.
  struct Texture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int32_t colors = 0;
    std::vector<std::uint8_t> palette;  // red, green, blue, alpha per entry
  };

  explicit PreviewPane(QWidget* parent = nullptr);

  // The start size; a window made smaller shows less of it.
  QSize sizeHint() const override { return {kWidth, kHeight}; }
  QSize minimumSizeHint() const override { return {64, 64}; }

  // The persistent image's colours, pixel for pixel.
  const QImage& image() const { return image_; }
  QColor background() const { return QColor(kBackground); }
  const Texture& texture() const { return texture_; }

  // Paints the record over the image, which is not cleared first, and shows
  // it at its default zoom: fitted when larger than the pane, else 1x. A
  // record too short for its pixels or palette throws FailureError before
  // anything is painted.
  void Paint(const TextureRecord& record);
  // Leaves the pane showing no texture.
  void ClearImage();

  // A factor of kZoomFactors, or kFit.
  int zoom() const { return zoom_; }
  void SetZoom(int zoom);
  // The next factor up or down from the scale shown; below 1x, the fit.
  void ZoomIn();
  void ZoomOut();
  // How far the view is scrolled into the zoomed texture, in pane pixels.
  QPoint Scrolled() const;

  bool alphaView() const { return alphaView_; }
  void SetAlphaView(bool on);

 signals:
  // A click on the picture, or Esc.
  void closeRequested();
  void zoomChanged(int zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The grey of a window's button face.
  static constexpr QRgb kBackground = 0xFFF0F0F0;

  // A scale as the fraction numerator / denominator, so that the pixels it
  // shows are exact.
  struct Scale {
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;
  };
  Scale ScaleOf(int zoom) const;
  // The zoom one step up or down from `zoom`.
  int StepFrom(int zoom, bool up) const;
  QSize Scaled(Scale scale) const;
  // The part of the view that the zoomed texture covers.
  QRect TextureInView() const;
  // Zooms so that the point of the texture at `from` (view coordinates)
  // comes to `to`, or to the middle of the view, as far as the scroll bars
  // reach.
  void ZoomAbout(int zoom, QPoint from, std::optional<QPoint> to);
  // The view that the bars leave of the pane at the zoom shown.
  QSize ViewSize() const;
  // Gives the bars the range that the zoomed texture needs in the view they
  // leave, so that they show exactly when it is larger than the pane.
  void UpdateScrollBars();
  void RefreshImage();

  PixelSurface surface_;
  AlphaSurface alpha_;
  QImage image_;
  Texture texture_;
  QSize painted_;  // the part of the image that the last texture covers
  int zoom_ = 1;
  bool alphaView_ = false;
};

}  // namespace pluckor
