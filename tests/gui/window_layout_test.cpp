// A window that grows: the list and the picture take the room, the controls
// along the top stay where they are.

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

// Where each control sits with the client area `gained` larger than at start.
struct Placement {
  // The object name that Find looks up.
  const char* name;
  QRect atStart;
  // Keeps its distance from the right edge, so it shifts by the whole gain in width.
  bool movesRight;
  // The left edge stays and the width takes the whole gain.
  bool growsWide;
  bool growsTall;

  // With 300 x 200 gained, ListView1 stays at 16, 48 and grows from 561 x 433 to 861 x 633, while
  // Zoom keeps its size and moves from x = 473 to 773.
  QRect After(QSize gained) const {
    QRect place = atStart;
    if (movesRight) place.translate(gained.width(), 0);
    if (growsWide) place.setWidth(place.width() + gained.width());
    if (growsTall) place.setHeight(place.height() + gained.height());
    return place;
  }
};

// The client size that the places below belong to. It is also the smallest that the tests expect
// the window to take.
constexpr QSize kStartClient(586, 499);

// What grows and what moves has to match: Picture1 ends at 24 + 441 = 465 and Zoom starts at 473,
// and the gap of 8 holds at any width because the one widens by as much as the other shifts.
const Placement kPlacements[] = {
    {"ListView1", {16, 48, 561, 433}, false, true, true},
    {"Picture1", {24, 72, 441, 393}, false, true, true},
    {"PreviewCaption", {24, 52, 441, 17}, false, true, false},
    {"Zoom", {473, 72, 96, 22}, true, false, false},
    {"AlphaView", {473, 100, 96, 19}, true, false, false},
    {"PaletteStrip", {473, 126, 96, 96}, true, false, false},
    {"Combo1", {16, 16, 137, 21}, false, false, false},
    {"Label1", {176, 16, 153, 17}, false, false, false},
    {"Filter", {348, 16, 100, 21}, false, false, false},
    {"Command1", {456, 16, 81, 17}, false, false, false},
    {"Text1", {544, 16, 33, 19}, false, false, false},
    {"Label2", {544, 0, 33, 17}, false, false, false},
};

TEST_F(WindowTest, GrowingGivesTheRoomToTheListAndThePicture) {
  // The sizes go up in both directions, then mostly in width, back to the start and below it, so
  // shrinking is tried as well as growing.
  for (const QSize client : {QSize(886, 699), QSize(1200, 520), kStartClient, QSize(300, 200)}) {
    ResizeClientArea(client);
    // 886 x 699 gains 300 x 200. 300 x 200 is first raised to 586 x 499 and gains nothing, so each
    // control must be back at its starting place.
    const QSize gained = client.expandedTo(kStartClient) - kStartClient;
    for (const Placement& control : kPlacements) {
      // The preview's controls are measured too, though no row has been opened, so they have to be
      // placed even while the list is showing.
      EXPECT_EQ(Find<QWidget>(control.name)->geometry(), control.After(gained))
          << control.name << " at " << client.width() << " x " << client.height();
    }
  }
}

TEST_F(WindowTest, MaximisedTheListFillsTheScreen) {
  window_->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->isMaximized(); }));
  // The maximised state can be reported before the new size has reached the centre, so the width
  // is waited for separately.
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->centralWidget()->width() > kStartClient.width(); }));
  QApplication::processEvents();
  // The screen's size is not known here, so the gain is taken from what the window got.
  const QSize gained = window_->centralWidget()->size() - kStartClient;
  EXPECT_EQ(List()->geometry(), QRect(16, 48, 561 + gained.width(), 433 + gained.height()));
}

TEST_F(WindowTest, Label1ShowsTheWholeCountAtAnySize) {
  for (const QSize client : {kStartClient, QSize(900, 600)}) {
    ResizeClientArea(client);
    for (const QString count : {"0", "10000", "65535"}) {
      Label1()->setText("Number of textures = " + count);
      QApplication::processEvents();
      // The label must be at least as wide as its text in its own font, or the last digits of a
      // five-digit count would be cut.
      EXPECT_GE(Label1()->width(), QFontMetrics(Label1()->font()).horizontalAdvance(Label1()->text())) << count.toStdString();
      // The label may widen for a long count, but only up to the filter box on its right.
      EXPECT_LE(Label1()->geometry().right(), Filter()->geometry().left()) << count.toStdString();
      EXPECT_EQ(Label1()->pos(), QPoint(176, 16));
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
