// The window's layout: the classic proportions at the start size, the room a
// larger window gives to the rows and the picture, a window that shrinks to
// fit a small screen, and columns that show their cells whole.

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

constexpr QSize kStartClient(586, 499);
// The classic margins of the list in the client area.
constexpr int kLeft = 16;
constexpr int kRight = 9;
constexpr int kBottom = 18;

const char* const kTopControls[] = {"ArchiveName", "TextureCount", "Filter", "ChangeAlpha", "AlphaValue"};

class LayoutTest : public WindowTest {
 protected:
  // Where `name` lies in the client area.
  QRect Place(const char* name) const {
    auto* control = Find<QWidget>(name);
    return {control->mapTo(window_->centralWidget(), QPoint()), control->size()};
  }
  QSize Client() const { return window_->centralWidget()->size(); }

  void ShowPreview() {
    WriteChArchive();
    GetTextures("CH.PAC");
    DoubleClickRow(1);
    ASSERT_FALSE(Picture()->isHidden());
    QApplication::processEvents();
  }
};

// The list in its classic margins, the controls along the top from left to
// right above it, the range above the alpha box; in preview mode the picture
// with its caption and controls within the list's place.
TEST_F(LayoutTest, OpensWithTheClassicProportions) {
  EXPECT_EQ(Client().height(), kStartClient.height());
  EXPECT_EQ(Client().width(), std::max(kStartClient.width(), window_->menuBar()->sizeHint().width()));
  const QRect list = Place("TextureList");
  EXPECT_EQ(list.left(), kLeft);
  EXPECT_EQ(list.right(), Client().width() - kRight - 1);
  EXPECT_EQ(list.bottom(), Client().height() - kBottom - 1);

  int right = kLeft - 1;
  for (const char* name : kTopControls) {
    const QRect control = Place(name);
    EXPECT_GT(control.left(), right) << name;
    EXPECT_LT(control.bottom(), list.top()) << name;
    EXPECT_LE(std::abs(control.center().y() - Place("ArchiveName").center().y()), 2) << name;
    right = control.right();
  }
  EXPECT_EQ(Place("ArchiveName").left(), kLeft);
  EXPECT_EQ(right, list.right());
  const QRect range = Place("AlphaRange");
  const QRect alpha = Place("AlphaValue");
  EXPECT_LE(range.bottom(), alpha.top());
  EXPECT_EQ(range.left(), alpha.left());

  ShowPreview();
  const QRect pane = Place("Preview");
  EXPECT_TRUE(list.contains(pane)) << pane.x() << "," << pane.y() << " " << pane.width() << " x " << pane.height();
  // At least the classic 441 x 393, give or take what the desktop's font
  // takes for the caption and the zoom box.
  EXPECT_GE(pane.width(), 441 - 24);
  EXPECT_GE(pane.height(), 393 - 8);
  EXPECT_LT(Place("PreviewCaption").bottom(), pane.top());
  for (const char* name : {"Zoom", "AlphaView", "PaletteStrip"}) {
    EXPECT_GT(Place(name).left(), pane.right()) << name;
    EXPECT_TRUE(list.contains(Place(name))) << name;
  }
}

TEST_F(LayoutTest, GrowingGivesTheRoomToTheListAndThePicture) {
  ShowPreview();
  const QSize start = Client();
  const QRect paneAtStart = Place("Preview");
  const QRect listAtStart = Find<QWidget>("PreviewPage")->geometry();
  std::vector<QRect> topAtStart;
  for (const char* name : kTopControls) topAtStart.push_back(Place(name));
  for (const QSize client : {QSize(886, 699), QSize(1200, 520), start}) {
    SCOPED_TRACE(std::to_string(client.width()) + " x " + std::to_string(client.height()));
    ResizeClientArea(client);
    const QSize gained = client - start;
    EXPECT_EQ(Place("Preview").size(), paneAtStart.size() + gained);
    EXPECT_EQ(Find<QWidget>("PreviewPage")->size(), listAtStart.size() + gained);
    // The controls keep their height; the button, the box and the count
    // their width, and the name box and the filter take what is left.
    for (std::size_t at = 0; at < std::size(kTopControls); ++at) {
      const QRect control = Place(kTopControls[at]);
      EXPECT_EQ(control.height(), topAtStart[at].height()) << kTopControls[at];
      if (at != 0 && at != 2) {
        EXPECT_EQ(control.width(), topAtStart[at].width()) << kTopControls[at];
      }
    }
  }
}

TEST_F(LayoutTest, ShrinksBelowItsStartSizeWithEveryControlInside) {
  EXPECT_LT(window_->minimumSizeHint().height(), window_->height());
  const QSize small = window_->centralWidget()->minimumSizeHint();
  EXPECT_LT(small.height(), kStartClient.height());
  ResizeClientArea(small);
  const QRect client({}, Client());
  for (const char* name : {"TextureList", "ArchiveName", "TextureCount", "Filter", "ChangeAlpha", "AlphaValue"}) {
    EXPECT_TRUE(client.contains(Place(name))) << name;
    EXPECT_GT(Place(name).width(), 0) << name;
  }
}

// Inside the screen's available area at any scale: the scale 2 run of this
// test starts the suite with QT_SCALE_FACTOR=2 on a 1600 x 1000 screen.
TEST_F(LayoutTest, OpensInsideTheScreen) {
  const QRect available = window_->screen()->availableGeometry();
  const QRect window = window_->geometry();
  EXPECT_GE(window.left(), available.left());
  EXPECT_GE(window.top(), available.top());
  EXPECT_LE(window.right(), available.right());
  EXPECT_LE(window.bottom(), available.bottom());
  EXPECT_GE(Client().width(), window_->centralWidget()->minimumSizeHint().width());
  EXPECT_GE(Client().height(), window_->centralWidget()->minimumSizeHint().height());
}

// History widens the window by its panel; the window stays inside the
// screen, with the central area and the panel's buttons whole.
TEST_F(LayoutTest, WithHistoryOpenStaysInsideTheScreen) {
  PressKey(Qt::Key_H, Qt::ControlModifier);
  auto* history = Find<QWidget>("HistoryPanel");
  ASSERT_TRUE(history->isVisible());
  const QRect available = window_->screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return available.contains(window_->frameGeometry()); }))
      << window_->frameGeometry().width() << " x " << window_->frameGeometry().height() << " on "
      << available.width() << " x " << available.height();
  EXPECT_GE(Client().width(), window_->centralWidget()->minimumSizeHint().width());
  const QRect panel(history->mapTo(window_.get(), QPoint()), history->size());
  EXPECT_TRUE(QRect(QPoint(), window_->size()).contains(panel));
  for (const char* name : {"UndoToHere", "UndoThisCommand"}) {
    auto* button = Find<QWidget>(name);
    EXPECT_TRUE(QRect(QPoint(), history->size()).contains(QRect(button->mapTo(history, QPoint()), button->size())))
        << name;
    EXPECT_GE(button->width(), button->sizeHint().width()) << name;
  }
}

TEST_F(LayoutTest, MaximisedTheListFillsTheScreen) {
  window_->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->isMaximized(); }));
  ASSERT_TRUE(QTest::qWaitFor([this] { return Client().width() > kStartClient.width(); }));
  QApplication::processEvents();
  const QRect list = Place("TextureList");
  EXPECT_EQ(list.left(), kLeft);
  EXPECT_EQ(list.right(), Client().width() - kRight - 1);
  EXPECT_EQ(list.bottom(), Client().height() - kBottom - 1);
}

TEST_F(LayoutTest, TheCountShowsWholeAtAnySize) {
  for (const QSize client : {Client(), QSize(900, 600)}) {
    ResizeClientArea(client);
    for (const QString count : {"0", "10000", "65535"}) {
      Count()->setText("Number of textures = " + count);
      QApplication::processEvents();
      EXPECT_GE(Count()->width(), QFontMetrics(Count()->font()).horizontalAdvance(Count()->text())) << count.toStdString();
      EXPECT_LE(Count()->geometry().right(), Filter()->geometry().left()) << count.toStdString();
    }
  }
}

// Whether every cell of column `column` shows whole, with room to spare
// for the text's margins.
::testing::AssertionResult ShowsEveryCellWhole(const QTreeView& list, int column) {
  const QFontMetrics metrics(list.font());
  const int width = list.header()->sectionSize(column);
  for (int row = 0; row < list.model()->rowCount(); ++row) {
    const QString text = list.model()->index(row, column).data().toString();
    // A text 57 wide needs 61 and so fails in a column of 60. The first cell that is cut ends the
    // search and is named in the failure.
    if (metrics.horizontalAdvance(text) + 4 > width) {
      return ::testing::AssertionFailure() << text.toStdString() << " is cut in a column " << width << " wide";
    }
  }
  // A list without rows passes too, so callers must list an archive first for the check to mean
  // something.
  return ::testing::AssertionSuccess();
}

TEST_F(WindowTest, ColumnsFitTheirCellsAndASortMovesNoCaption) {
  // The name of wide letters makes the first column depend on its cells and not only on its
  // caption.
  WriteChArchiveOf({kWide, {"0_WWWWWWWWWWWWWWWW", 8, 6, 16}, kChecks});
  GetTextures("CH.PAC");
  QHeaderView* header = List()->header();
  std::vector<int> edges;
  for (int column = 0; column < header->count(); ++column) {
    EXPECT_TRUE(ShowsEveryCellWhole(*List(), column));
    // The caption with the sort arrow beside it.
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    // Right edges are kept instead of widths, so a column pushed along by one before it is noticed
    // as well.
    edges.push_back(header->sectionViewportPosition(column) + header->sectionSize(column));
  }
  for (int column = 0; column < header->count(); ++column) {
    // Repeated clicks on one caption sort it both ways, and the edges are compared each time with
    // those from before the first sort, so small shifts cannot add up unseen.
    for (int click = 0; click < 3; ++click) {
      ClickCaption(column);
      for (int other = 0; other < header->count(); ++other) {
        EXPECT_EQ(header->sectionViewportPosition(other) + header->sectionSize(other),
                  edges[static_cast<std::size_t>(other)])
            << "caption " << other << " moved after click " << click << " on caption " << column;
      }
    }
  }

  // Narrowed by hand, a column shows its cells whole again once the window
  // grows.
  header->resizeSection(0, 40);
  // From the starting width of 586 to 900, which gives the columns a reason to be fitted again
  // after the first was set to 40.
  ResizeClientArea(QSize(900, 600));
  EXPECT_TRUE(ShowsEveryCellWhole(*List(), 0));
}

}  // namespace
}  // namespace pluckor::gui_test
