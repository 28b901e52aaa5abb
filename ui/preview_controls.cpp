/*
 * Builds the controls that go with the preview pane and keeps them in step with it. The
 * constructor lays out the page and leaves the controls hidden; ShowFor fills the caption and the
 * swatches from what the pane holds, so the pane must have painted the texture before it is
 * called. Zoom runs both ways: a choice in the box goes to the pane, and the pane's zoomChanged
 * comes back to set the box, whatever caused the change.
 */
#include "ui/preview_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/palette_strip.h"
#include "ui/preview_pane.h"

namespace pluckor {

// The pane owns this object, while the widgets made here belong to the page.
PreviewControls::PreviewControls(PreviewPane& pane, QWidget& page) : QObject(&pane), pane_(pane) {
  caption_ = new QLabel(&page);
  caption_->setObjectName("PreviewCaption");

  zoom_ = new QComboBox(&page);
  zoom_->setObjectName("Zoom");
  zoom_->setToolTip("Zoom: Ctrl+wheel, + and -, 0 fits the pane");
  zoom_->addItem("Fit", PreviewPane::kFit);
  for (int factor : PreviewPane::kZoomFactors) zoom_->addItem(QString::number(factor) + QChar(0xD7), factor);

  alphaView_ = new QCheckBox("Alpha", &page);
  alphaView_->setObjectName("AlphaView");
  alphaView_->setToolTip("Shows the palette's alpha over a checkerboard; 80 hex and above is opaque");

  palette_ = new PaletteStrip(&page);
  palette_->setObjectName("PaletteStrip");
  // The width of the column: 16 swatches of 6 pixels.
  palette_->setFixedSize(96, 96);

  // The caption over the pane, and a column of the controls to its right
  // that the strip sets the width of.
  constexpr int kGap = 8;
  auto* layout = new QGridLayout(&page);
  layout->setContentsMargins(kGap, kGap / 2, kGap, 2 * kGap);
  layout->setHorizontalSpacing(kGap);
  layout->setVerticalSpacing(kGap / 2);
  layout->addWidget(caption_, 0, 0);
  layout->addWidget(&pane, 1, 0);
  auto* column = new QVBoxLayout;
  column->setSpacing(kGap / 2);
  column->addWidget(zoom_);
  column->addWidget(alphaView_);
  column->addWidget(palette_);
  column->addStretch();
  layout->addLayout(column, 1, 1);
  layout->setColumnStretch(0, 1);
  layout->setRowStretch(1, 1);

  // Everything loses the focus policy first, then TabStops() gets Tab alone back, so that a new
  // control takes no focus unless it is listed there.
  all_ = {caption_, zoom_, alphaView_, palette_};
  for (QWidget* control : all_) {
    control->setFocusPolicy(Qt::NoFocus);
    control->hide();
  }
  for (QWidget* control : TabStops()) control->setFocusPolicy(Qt::TabFocus);

  // QComboBox emits activated only when the user chooses, so setting the index from zoomChanged
  // below does not call SetZoom again.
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

void PreviewControls::Hide() {
  for (QWidget* control : all_) control->hide();
}

std::array<QWidget*, 2> PreviewControls::TabStops() const { return {zoom_, alphaView_}; }

}  // namespace pluckor
