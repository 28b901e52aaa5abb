#pragma once

#include <QLayout>
#include <QRect>
#include <vector>

namespace pluckor {

// Places each widget where it sits at the layout's start size. As the area
// grows past that size, a widget moves right or down, or grows wider or
// taller, by what the area gained; at the start size every widget is exactly
// where it was put. The area never gets smaller than the start size.
class AnchorLayout : public QLayout {
 public:
  enum Anchor {
    kStays = 0,
    kGrowsWide = 1 << 0,
    kGrowsTall = 1 << 1,
    kMovesRight = 1 << 2,
    // Wider than its start width when its size hint asks for it, as a label
    // does for a longer text.
    kFitsItsHint = 1 << 3,
  };

  AnchorLayout(QWidget* parent, QSize startSize);
  ~AnchorLayout() override;

  void Add(QWidget* widget, QRect start, int anchors = kStays);

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override { return startSize_; }
  QSize minimumSize() const override { return startSize_; }
  void setGeometry(const QRect& area) override;

 private:
  struct Placed {
    QLayoutItem* item;
    QRect start;
    int anchors;
  };
  QRect PlaceOf(const Placed& placed, QSize gained) const;

  QSize startSize_;
  std::vector<Placed> items_;
};

}  // namespace pluckor
