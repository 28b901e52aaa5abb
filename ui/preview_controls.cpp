/*
 * Builds the controls round the preview pane and keeps them in step with it. The pane owns the
 * zoom: a choice in the box goes to SetZoom, and zoomChanged brings back the zoom in force,
 * however it was set. ShowFor reads the texture from the pane, so the pane must have painted it
 * first.
 */
#include "ui/preview_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "ui/anchor_layout.h"
#include "ui/palette_strip.h"
#include "ui/preview_pane.h"

namespace pluckor {
namespace {

constexpr int kGap = 8;
constexpr int kColumnWidth = 96;

}  // namespace

PreviewControls::PreviewControls(PreviewPane& pane, QRect paneStart, AnchorLayout& layout)
    : QObject(&pane), pane_(pane) {
  // The controls are siblings of the pane, placed in its parent's coordinates, while this object
  // is the pane's child.
  QWidget* parent = pane.parentWidget();
  caption_ = new QLabel(parent);
  caption_->setObjectName("PreviewCaption");
  layout.Add(caption_, QRect(paneStart.left(), paneStart.top() - 20, paneStart.width(), 17), AnchorLayout::kGrowsWide);

  // QRect::right() is the last column inside the rectangle, so the 1 gets past it before the gap.
  const int column = paneStart.right() + 1 + kGap;
  zoom_ = new QComboBox(parent);
  zoom_->setObjectName("Zoom");
  zoom_->setToolTip("Zoom: Ctrl+wheel, + and -, 0 fits the pane");
  zoom_->addItem("Fit", PreviewPane::kFit);
  for (int factor : PreviewPane::kZoomFactors) zoom_->addItem(QString::number(factor) + QChar(0xD7), factor);
  layout.Add(zoom_, QRect(column, paneStart.top(), kColumnWidth, 22), AnchorLayout::kMovesRight);

  alphaView_ = new QCheckBox("Alpha", parent);
  alphaView_->setObjectName("AlphaView");
  alphaView_->setToolTip("Shows the palette's alpha over a checkerboard; 80 hex and above is opaque");
  layout.Add(alphaView_, QRect(column, paneStart.top() + 28, kColumnWidth, 19), AnchorLayout::kMovesRight);

  palette_ = new PaletteStrip(parent);
  palette_->setObjectName("PaletteStrip");
  // A side of 96 divides evenly: 16 swatches of 6 pixels or 4 of 24.
  layout.Add(palette_, QRect(column, paneStart.top() + 54, kColumnWidth, kColumnWidth), AnchorLayout::kMovesRight);

  all_ = {caption_, zoom_, alphaView_, palette_};
  for (QWidget* control : all_) {
    control->setFocusPolicy(Qt::NoFocus);
    control->hide();
  }
  // This must follow the loop above, which takes the focus from all four.
  for (QWidget* control : TabStops()) control->setFocusPolicy(Qt::TabFocus);

  // activated comes only from the user's choice, so setCurrentIndex in the next handler can't call
  // SetZoom again.
  connect(zoom_, &QComboBox::activated, this, [this](int index) { pane_.SetZoom(zoom_->itemData(index).toInt()); });
  connect(&pane_, &PreviewPane::zoomChanged, this,
          [this](int zoom) { zoom_->setCurrentIndex(zoom_->findData(zoom)); });
  connect(alphaView_, &QCheckBox::toggled, &pane_, &PreviewPane::SetAlphaView);
}

void PreviewControls::ShowFor(const std::string& rowText) {
  const PreviewPane::Texture& texture = pane_.texture();
  caption_->setText(QStringLiteral("%1 %2 %3 %4 %5, %6 colours")
                        .arg(QString::fromLatin1(rowText.data(), static_cast<qsizetype>(rowText.size())))
                        .arg(QChar(0x2014))
                        .arg(texture.width)
                        .arg(QChar(0xD7))
                        .arg(texture.height)
                        .arg(texture.colors));
  palette_->SetPalette(texture.palette);
  for (QWidget* control : all_) control->show();
}

std::array<QWidget*, 2> PreviewControls::TabStops() const { return {zoom_, alphaView_}; }

void PreviewControls::Hide() {
  for (QWidget* control : all_) control->hide();
}

}  // namespace pluckor
