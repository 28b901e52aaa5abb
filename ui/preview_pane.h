#pragma once

#include <QImage>
#include <QWidget>

#include "texture/preview.h"

namespace pluckor {

// Picture1: a pane that keeps what is painted on it. Textures are painted
// into its PixelSurface; ShowSurface() then copies the surface into the image
// that the pane draws, so a texture is shown in one pass.
class PreviewPane : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 441;
  static constexpr int kHeight = 393;

  explicit PreviewPane(QWidget* parent = nullptr);

  PixelSurface& surface() { return surface_; }
  const QImage& image() const { return image_; }
  QColor background() const { return QColor(kBackground); }

  void ShowSurface();
  // Leaves the pane showing no texture.
  void ClearImage();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The grey of a window's button face.
  static constexpr QRgb kBackground = 0xFFF0F0F0;

  PixelSurface surface_;
  QImage image_;
};

}  // namespace pluckor
