/*
 * Keeps widgets at fixed start places and recomputes them from those places whenever the area
 * changes. Each resize works out how much the area gained over the start size and applies it by
 * the widget's anchors, so repeated resizes add up no error. The layout owns its items until
 * takeAt hands one out.
 */
#include "ui/anchor_layout.h"

#include <QWidget>
#include <algorithm>

namespace pluckor {

AnchorLayout::AnchorLayout(QWidget* parent, QSize startSize) : QLayout(parent), startSize_(startSize) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items only; a QWidgetItem does not own its widget, which its parent widget
// deletes.
AnchorLayout::~AnchorLayout() {
  for (const Placed& placed : items_) delete placed.item;
}

void AnchorLayout::Add(QWidget* widget, QRect start, int anchors) {
  addChildWidget(widget);
  items_.push_back({new QWidgetItem(widget), start, anchors});
  widget->setGeometry(start);
}

// A widget added without a place stays where it is.
void AnchorLayout::addItem(QLayoutItem* item) { items_.push_back({item, item->geometry(), kStays}); }

QLayoutItem* AnchorLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].item : nullptr;
}

// The caller owns the returned item from here on, as the destructor no longer sees it.
QLayoutItem* AnchorLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<std::size_t>(index)].item;
  items_.erase(items_.begin() + index);
  return item;
}

QRect AnchorLayout::PlaceOf(const Placed& placed, QSize gained) const {
  QRect place = placed.start;
  if (placed.anchors & kMovesRight) place.translate(gained.width(), 0);
  if (placed.anchors & kGrowsWide) place.setWidth(place.width() + gained.width());
  if (placed.anchors & kGrowsTall) place.setHeight(place.height() + gained.height());
  // Comes after the growth, so the hint only widens further: a width of 100 grown by 50 stays 150
  // for a hint of 120.
  if (placed.anchors & kFitsItsHint) place.setWidth(std::max(place.width(), placed.item->sizeHint().width()));
  return place;
}

void AnchorLayout::setGeometry(const QRect& area) {
  QLayout::setGeometry(area);
  // Clamped at zero, so an area below the start size moves and shrinks nothing.
  const QSize gained(std::max(0, area.width() - startSize_.width()), std::max(0, area.height() - startSize_.height()));
  for (const Placed& placed : items_) {
    const QRect place = PlaceOf(placed, gained).translated(area.topLeft());
    // Hidden widgets are placed too, so that they show in the right place.
    if (QWidget* widget = placed.item->widget()) {
      widget->setGeometry(place);
    } else {
      placed.item->setGeometry(place);
    }
  }
}

}  // namespace pluckor
