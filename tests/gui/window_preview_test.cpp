// The preview: a double-click paints the current row into the preview pane, a click
// on the picture closes it.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <string>

#include "ui/palette_strip.h"

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives the place of a texture in kChTextures counted from 1, as DoubleClickRow and ClickRow take
// it, or 0 for a texture that is not listed. Looping over a braced list such as {kSmall, kChecks}
// yields copies, whose addresses never match the table's, so the row text is compared as well; the
// std::string makes that a comparison of characters, not of pointers.
int RowNumber(const TestTexture& texture) {
  for (int number = 1; const TestTexture& listed : kChTextures) {
    if (&listed == &texture || std::string(listed.rowText) == texture.rowText) return number;
    ++number;
  }
  return 0;
}

// Each test starts with CH.PAC written and listed and with no messages recorded, so the messages a
// test finds at its end come from its own steps.
class PreviewTest : public WindowTest {
 protected:
  // The base class has to be set up first, and the archive has to be written before it is listed.
  // Clearing the messages comes last, because listing reports too.
  void SetUp() override {
    WindowTest::SetUp();
    WriteChArchive();
    GetTextures("CH.PAC");
    messages_.texts.clear();
  }

  void Preview(const TestTexture& texture) { DoubleClickRow(RowNumber(texture)); }

  // Compares the picture that the pane holds at texture scale, so the result does not depend on
  // the zoom. The zoomed view is checked with ShownPicture() and ShowsZoomed() instead.
  void ExpectPainted(const TestTexture& texture) const {
    EXPECT_TRUE(ShowsTexture(Picture()->image(), texture, [&](int x, int y) { return TestIndex(texture, x, y); }));
  }

  // Looks at every pixel of the held picture, not just the area of the last texture, so remains of
  // an earlier and larger one are found too. A picture without pixels counts as background.
  bool ShowsOnlyBackground() const {
    const QImage& image = Picture()->image();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != Picture()->background()) return false;
      }
    }
    return true;
  }

  // The two modes are not each other's negation: if the list and the picture were both shown or
  // both hidden, neither function would return true. isHidden() reads the widget's own state and
  // does not depend on whether its parents are on screen.
  bool InPreviewMode() const { return List()->isHidden() && !Picture()->isHidden(); }
  bool InListMode() const { return !List()->isHidden() && Picture()->isHidden(); }
};

TEST_F(PreviewTest, PaintsTheCurrentRowIn256And16Colours) {
  // The order of the textures matters for the checks outside them: kSmall is 8 x 6 and kChecks 10
  // x 4, so point (0, 4), just below kChecks, lies where kSmall was painted. It is background only
  // because ClickPicture() cleared the pane in between.
  for (const TestTexture& texture : {kSmall, kChecks}) {
    Preview(texture);
    ASSERT_TRUE(InPreviewMode()) << texture.rowText;
    ExpectPainted(texture);
    // Right of and below the texture the pane is as it was.
    EXPECT_EQ(Picture()->image().pixelColor(texture.width, 0), Picture()->background());
    EXPECT_EQ(Picture()->image().pixelColor(0, texture.length), Picture()->background());
    ClickPicture();
  }
  EXPECT_THAT(messages_.texts, IsEmpty());
}

TEST_F(PreviewTest, PaintsOverTheOldPictureUntilTheCloseCommandClearsIt) {
  Preview(kWide);
  // Listing again leaves the preview without the close command, so the pane keeps its pixels. This
  // also gives the single "Done!" that the last line of the test expects.
  ChooseMenu("Get Textures");
  EXPECT_TRUE(InListMode());
  Preview(kSmall);
  ExpectPainted(kSmall);
  // Outside the small texture the wide one still shows.
  const int x = kSmall.width + 1;
  // With kSmall at 8 x 6 the point is (9, 7): outside kSmall on both axes, yet well inside the 40
  // x 30 of kWide.
  const int y = kSmall.length + 1;
  EXPECT_EQ(Picture()->image().pixelColor(x, y), TestColour(kWide, TestIndex(kWide, x, y)));

  // Zoomed, the remains are zoomed with it.
  PressKey(Qt::Key_Plus);
  ASSERT_EQ(Picture()->zoom(), 2);
  // At 2x texture pixel (9, 7) covers screen pixels 18 to 19 across and 14 to 15 down; the + 1
  // picks the last of them, (19, 15), so a block drawn too small would show.
  EXPECT_EQ(ShownPicture().pixelColor(2 * x + 1, 2 * y + 1), TestColour(kWide, TestIndex(kWide, x, y)));

  ClickPicture();
  EXPECT_TRUE(InListMode());
  EXPECT_TRUE(ShowsOnlyBackground());
  Preview(kSmall);
  ExpectPainted(kSmall);
  EXPECT_EQ(Picture()->image().pixelColor(x, y), Picture()->background());
  // One press has to lead to 2x again, so the new preview must have started at 1x. At 4x the point
  // (19, 15) would fall on texture pixel (4, 3), inside kSmall, and not on the background.
  PressKey(Qt::Key_Plus);
  EXPECT_EQ(ShownPicture().pixelColor(2 * x + 1, 2 * y + 1), Picture()->background());
  EXPECT_THAT(messages_.texts, ElementsAre("Done!"));
}

// The double-click lands below the last row, where the pointer names no texture, so kChecks can
// only come from the current row that the click before it set.
TEST_F(PreviewTest, UsesTheCurrentRowNotThePointer) {
  ClickRow(RowNumber(kChecks));
  DoubleClickBelowRows();
  ASSERT_TRUE(InPreviewMode());
  ExpectPainted(kChecks);
}

TEST_F(PreviewTest, ShowsNothingWithoutARowToPaint) {
  // With rows but no current row the double-click does nothing.
  List()->selectionModel()->clearCurrentIndex();
  DoubleClickBelowRows();
  EXPECT_TRUE(InListMode());
  EXPECT_THAT(messages_.texts, IsEmpty());

  // An empty list says so and stays in list mode.
  GetTextures("missing.PAC");
  // Drops what listing the missing archive reported, so that only the answer to the double-click
  // is compared.
  messages_.texts.clear();
  DoubleClickBelowRows();
  EXPECT_TRUE(InListMode());
  EXPECT_THAT(messages_.texts, ElementsAre("List Empty!"));
}

// Whether `shown` holds the test texture from its top-left corner with every
// texture pixel `factor` screen pixels wide and high.
::testing::AssertionResult ShowsZoomed(const QImage& shown, const TestTexture& texture, int factor) {
  // Both loops also stop at the edge of the image, so a texture larger than the view is compared
  // only as far as it shows. Dividing by the factor maps a screen pixel to its texture pixel: at
  // 4x, columns 4 to 7 all give texture column 1. The first difference ends the search and is
  // named in the failure.
  for (int y = 0; y < texture.length * factor && y < shown.height(); ++y) {
    for (int x = 0; x < texture.width * factor && x < shown.width(); ++x) {
      const QColor expected = TestColour(texture, TestIndex(texture, x / factor, y / factor));
      if (shown.pixelColor(x, y) != expected) {
        return ::testing::AssertionFailure() << texture.rowText << " at " << factor << "x differs at " << x << ","
                                             << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

QString ZoomShown(const WindowTest& test) { return test.Find<QComboBox>("Zoom")->currentText(); }

TEST_F(PreviewTest, KeysZoomInWholeStepsUpTo8xAnd0FitsThePane) {
  Preview(kSmall);
  ASSERT_TRUE(Picture()->hasFocus());
  EXPECT_EQ(Picture()->zoom(), 1);
  EXPECT_EQ(ZoomShown(*this), "1\u00d7");
  // 8 x 6 fits the pane at a whole factor: 55x at 441 x 393.
  const int fit = std::min(Picture()->width() / kSmall.width, Picture()->height() / kSmall.length);
  const struct {
    int key;
    int zoom;
    int factor;
    const char* shown;
  } steps[] = {
      {Qt::Key_Plus, 2, 2, "2\u00d7"},  {Qt::Key_Plus, 4, 4, "4\u00d7"},  {Qt::Key_Equal, 8, 8, "8\u00d7"},
      {Qt::Key_Plus, 8, 8, "8\u00d7"},  {Qt::Key_Minus, 4, 4, "4\u00d7"}, {Qt::Key_Minus, 2, 2, "2\u00d7"},
      {Qt::Key_Minus, 1, 1, "1\u00d7"}, {Qt::Key_Minus, 1, 1, "1\u00d7"}, {Qt::Key_0, PreviewPane::kFit, fit, "Fit"},
      {Qt::Key_Plus, PreviewPane::kFit, fit, "Fit"}, {Qt::Key_Minus, 8, 8, "8\u00d7"},
  };
  for (const auto& step : steps) {
    PressKey(step.key);
    EXPECT_EQ(Picture()->zoom(), step.zoom) << step.shown;
    EXPECT_EQ(ZoomShown(*this), QString(step.shown));
    EXPECT_TRUE(ShowsZoomed(ShownPicture(), kSmall, step.factor));
    // Whatever the zoom, the pane around the texture is as it was.
    EXPECT_EQ(ShownPicture().pixelColor(kSmall.width * step.factor, 0), Picture()->background()) << step.shown;
  }
  EXPECT_THAT(messages_.texts, IsEmpty());
}

TEST_F(PreviewTest, CtrlWheelZoomsAndTheZoomBoxChoosesALevel) {
  Preview(kChecks);
  // Qt counts wheel angles in eighths of a degree, so 15 degrees become 120, one notch of a common
  // mouse. The event goes to the viewport, since that is the widget of a scroll area that receives
  // the mouse.
  const auto turnWheel = [this](int degrees, Qt::KeyboardModifiers modifiers) {
    const QPointF at(5, 5);
    QWheelEvent wheel(at, Picture()->viewport()->mapToGlobal(at), {}, QPoint(0, degrees * 8), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Picture()->viewport(), &wheel);
  };
  turnWheel(15, Qt::ControlModifier);
  EXPECT_EQ(Picture()->zoom(), 2);
  // Without Ctrl the same notch must leave the zoom at 2x.
  turnWheel(15, {});
  EXPECT_EQ(Picture()->zoom(), 2);
  turnWheel(-15, Qt::ControlModifier);
  EXPECT_EQ(Picture()->zoom(), 1);

  auto* zoom = Find<QComboBox>("Zoom");
  QTest::mouseClick(zoom, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([zoom] { return zoom->view()->isVisible(); }));
  // A release too soon after the list opened counts as part of the click
  // that opened it.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  // The entry is found by its data, the number 4, and not by its text or position, so the box can
  // be relabelled or reordered without touching this test.
  const QModelIndex fourTimes = zoom->model()->index(zoom->findData(4), 0);
  QTest::mouseClick(zoom->view()->viewport(), Qt::LeftButton, {}, zoom->view()->visualRect(fourTimes).center());
  EXPECT_EQ(Picture()->zoom(), 4);
  EXPECT_TRUE(ShowsZoomed(ShownPicture(), kChecks, 4));
  // The box never keeps the focus, so the keys still reach the picture.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Picture()->hasFocus(); }));
}

TEST_F(PreviewTest, EnterOpensThePreviewOfTheCurrentRowAndEscReturns) {
  // Return is the key of the main block and Enter that of the number pad; Qt reports them as
  // different keys, so both are tried.
  for (const int enter : {Qt::Key_Return, Qt::Key_Enter}) {
    ClickRow(RowNumber(kChecks));
    PressKey(enter);
    ASSERT_TRUE(InPreviewMode());
    ExpectPainted(kChecks);
    EXPECT_TRUE(Picture()->hasFocus());
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(InListMode());
    // Esc has to clear the picture just as a click on it does, and give the focus back to the
    // list, or the next Enter would not reach the current row.
    EXPECT_TRUE(ShowsOnlyBackground());
    EXPECT_TRUE(List()->hasFocus());
  }
  EXPECT_THAT(messages_.texts, IsEmpty());
}

TEST_F(PreviewTest, TheCaptionNamesTheTextureItsSizeAndColours) {
  const struct {
    const TestTexture& texture;
    const char* caption;
  } cases[] = {{kWide, "0_wide \u2014 40 \u00d7 30, 256 colours"},
               {kChecks, "0_checks \u2014 10 \u00d7 4, 16 colours"}};
  auto* caption = Find<QLabel>("PreviewCaption");
  // The caption must be hidden before the first preview and again after each close, so it is
  // checked on both sides of the loop body.
  EXPECT_TRUE(caption->isHidden());
  for (const auto& test : cases) {
    Preview(test.texture);
    EXPECT_EQ(caption->text(), QString(test.caption));
    EXPECT_FALSE(caption->isHidden());
    ClickPicture();
    EXPECT_TRUE(caption->isHidden());
  }
}

// The alpha view's colour of test texture pixel (x, y) at screen point
// (screenX, screenY).
QColor OverChecks(const TestTexture& texture, int x, int y, int screenX, int screenY) {
  const int index = TestIndex(texture, x, y);
  const QColor colour = TestColour(texture, index);
  const ColourRef over = OverBackground(MakeColourRef(static_cast<std::uint8_t>(colour.red()),
                                                      static_cast<std::uint8_t>(colour.green()),
                                                      static_cast<std::uint8_t>(colour.blue())),
                                        static_cast<std::uint8_t>(TestAlpha(index)),
                                        CheckerboardAt(screenX, screenY));
  return QColor(over & 0xFF, (over >> 8) & 0xFF, (over >> 16) & 0xFF);
}

QColor CheckerColour(int x, int y) {
  const ColourRef checker = CheckerboardAt(x, y);
  return QColor(checker & 0xFF, (checker >> 8) & 0xFF, (checker >> 16) & 0xFF);
}

TEST_F(PreviewTest, TheAlphaViewShowsTheCheckerboardThroughTranslucentPixels) {
  Preview(kSmall);
  // Off by default: every pixel opaque, as the pane always showed them.
  EXPECT_TRUE(ShowsZoomed(ShownPicture(), kSmall, 1));
  auto* alphaView = Find<QCheckBox>("AlphaView");
  QTest::mouseClick(alphaView, Qt::LeftButton);
  ASSERT_TRUE(Picture()->alphaView());

  // The second round carries on from the first at 1x and presses Plus twice, by way of 2x, to
  // reach 4x.
  for (const int factor : {1, 4}) {
    while (Picture()->zoom() < factor) PressKey(Qt::Key_Plus);
    const QImage shown = ShownPicture();
    for (int sy = 0; sy < kSmall.length * factor; ++sy) {
      for (int sx = 0; sx < kSmall.width * factor; ++sx) {
        const int x = sx / factor;
        const int y = sy / factor;
        const int alpha = TestAlpha(TestIndex(kSmall, x, y));
        // Three cases: alpha 0 leaves the bare checkerboard, 80 hex or more gives the plain
        // colour, and values in between are mixed. 80 hex already counts as fully opaque, which is
        // why 40 hex is the half.
        const QColor expected = alpha == 0      ? CheckerColour(sx, sy)
                                : alpha >= 0x80 ? TestColour(kSmall, TestIndex(kSmall, x, y))
                                                : OverChecks(kSmall, x, y, sx, sy);
        // An assertion rather than an expectation, so a wrong view stops at its first pixel
        // instead of reporting every one.
        ASSERT_EQ(shown.pixelColor(sx, sy), expected) << factor << "x at " << sx << "," << sy << " alpha " << alpha;
      }
    }
    // Alpha 40 hex covers half way between the colour and the checkerboard.
    const int x = 3;  // entry 21, alpha 40 hex
    // Guards the choice of x: if the test texture changed and this pixel had another alpha, the
    // half-way sums below would mean nothing.
    ASSERT_EQ(TestAlpha(TestIndex(kSmall, x, 0)), 0x40);
    const QColor colour = TestColour(kSmall, TestIndex(kSmall, x, 0));
    const QColor checker = CheckerColour(x * factor, 0);
    const QColor half = shown.pixelColor(x * factor, 0);
    // OverChecks relies on OverBackground, so an error in that function would hide from the loop
    // above. This plain average does not use it; the tolerance of 1 leaves room for rounding to
    // whole colour values.
    EXPECT_NEAR(half.red(), (colour.red() + checker.red()) / 2.0, 1);
    EXPECT_NEAR(half.green(), (colour.green() + checker.green()) / 2.0, 1);
    EXPECT_NEAR(half.blue(), (colour.blue() + checker.blue()) / 2.0, 1);
    // Around the texture the pane shows its own grey, not the checkerboard.
    EXPECT_EQ(shown.pixelColor(kSmall.width * factor + 1, 1), Picture()->background());
  }

  // The switch holds for the next preview, until it is clicked again.
  ClickPicture();
  Preview(kWide);
  EXPECT_TRUE(Picture()->alphaView());
  QTest::mouseClick(alphaView, Qt::LeftButton);
  EXPECT_TRUE(ShowsZoomed(ShownPicture(), kWide, 1));
}

TEST_F(PreviewTest, ThePaletteStripShowsEveryEntryAndNamesItOnHover) {
  auto* strip = Find<PaletteStrip>("PaletteStrip");
  for (const TestTexture& texture : {kChecks, kWide}) {
    Preview(texture);
    ASSERT_EQ(strip->EntryCount(), texture.colors) << texture.rowText;
    const QImage swatches = strip->grab().toImage();
    // The first entries, one further in and the last, which is 15 for kChecks and 255 for kWide,
    // so a strip laid out for the wrong number of colours is noticed at its end.
    for (const int entry : {0, 1, 5, texture.colors - 1}) {
      const QPoint centre = strip->SwatchOf(entry).center();
      EXPECT_EQ(swatches.pixelColor(centre), TestColour(texture, entry)) << texture.rowText << " entry " << entry;

      // The tooltip event is sent directly, with no real pointer and no wait for the hover delay.
      QHelpEvent hover(QEvent::ToolTip, centre, strip->mapToGlobal(centre));
      QApplication::sendEvent(strip, &hover);
      const QColor colour = TestColour(texture, entry);
      const int alpha = TestAlpha(entry);
      // Two upper-case digits with a leading zero, so 5 becomes "05" and 64 becomes "40". The
      // decimal values are filled in first, since each arg() takes the lowest place marker left.
      const auto hex = [](int value) { return QString("%1").arg(value, 2, 16, QChar('0')).toUpper(); };
      EXPECT_EQ(QToolTip::text(), QString("Entry %1\nRGBA %2, %3, %4, %5 (%6 %7 %8 %9)")
                                      .arg(entry)
                                      .arg(colour.red())
                                      .arg(colour.green())
                                      .arg(colour.blue())
                                      .arg(alpha)
                                      .arg(hex(colour.red()), hex(colour.green()), hex(colour.blue()), hex(alpha)));
    }
    ClickPicture();
  }
}

// Starts each test with the preview of kLarge already open, as the only row of the archive and at
// the zoom the pane chose itself.
class LargePreviewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteChArchiveOf({kLarge});
    GetTextures("CH.PAC");
    DoubleClickRow(1);
  }

  QScrollBar* Bar(Qt::Orientation orientation) const {
    for (QScrollBar* bar : Picture()->findChildren<QScrollBar*>()) {
      if (bar->orientation() == orientation) return bar;
    }
    // FAIL and the ASSERT macros need a function that returns void, so the failure is recorded
    // this way and a null pointer returned.
    ADD_FAILURE() << "no scroll bar";
    return nullptr;
  }
};

TEST_F(LargePreviewTest, ATextureLargerThanThePaneIsFittedByDefault) {
  EXPECT_EQ(Picture()->zoom(), PreviewPane::kFit);
  EXPECT_FALSE(Bar(Qt::Horizontal)->isVisibleTo(Picture()));
  EXPECT_FALSE(Bar(Qt::Vertical)->isVisibleTo(Picture()));
  // 600 x 450 into the pane, 441 x 393 at the start size: the side that
  // fits less sets the ratio, there the width's 441 / 600.
  const int across = Picture()->width();
  const int down = Picture()->height();
  const bool byWidth = across * kLarge.length <= down * kLarge.width;
  const int shownSide = byWidth ? across : down;
  const int textureSide = byWidth ? kLarge.width : kLarge.length;
  const QImage shown = ShownPicture();
  for (int sy = 0; sy < shown.height(); ++sy) {
    for (int sx = 0; sx < shown.width(); ++sx) {
      const int x = sx * textureSide / shownSide;
      const int y = sy * textureSide / shownSide;
      const QColor expected = y < kLarge.length ? TestColour(kLarge, TestIndex(kLarge, x, y)) : Picture()->background();
      ASSERT_EQ(shown.pixelColor(sx, sy), expected) << sx << "," << sy;
    }
  }
}

TEST_F(LargePreviewTest, At1xScrollBarsReachEveryPixel) {
  Picture()->SetZoom(1);
  QScrollBar* across = Bar(Qt::Horizontal);
  QScrollBar* down = Bar(Qt::Vertical);
  ASSERT_TRUE(across->isVisibleTo(Picture()));
  ASSERT_TRUE(down->isVisibleTo(Picture()));
  // Each bar takes its thickness from the other direction: the upright one narrows the view and
  // the level one lowers it. The ranges below follow from this, the part of the texture that does
  // not fit.
  const QSize view(Picture()->width() - down->width(), Picture()->height() - across->height());
  EXPECT_EQ(across->maximum(), kLarge.width - view.width());
  EXPECT_EQ(down->maximum(), kLarge.length - view.height());
  // Zoomed about the pane's centre, the picture shows its middle.
  EXPECT_EQ(ShownPicture().pixelColor(view.width() / 2, view.height() / 2),
            TestColour(kLarge, TestIndex(kLarge, across->value() + view.width() / 2, down->value() + view.height() / 2)));
  // Without this, a picture left at its left edge would pass the check above as well, because that
  // check reads the position from the bars.
  EXPECT_GT(across->value(), 0);

  across->setValue(0);
  down->setValue(0);
  // The grabbed image includes the scroll bars, so it is cut down to the view before it is
  // compared.
  EXPECT_TRUE(ShowsZoomed(ShownPicture().copy(QRect(QPoint(0, 0), view)), kLarge, 1));

  across->setValue(across->maximum());
  down->setValue(down->maximum());
  const QImage shown = ShownPicture();
  EXPECT_EQ(shown.pixelColor(view.width() - 1, view.height() - 1),
            TestColour(kLarge, TestIndex(kLarge, kLarge.width - 1, kLarge.length - 1)));
  EXPECT_EQ(shown.pixelColor(0, 0),
            TestColour(kLarge, TestIndex(kLarge, kLarge.width - view.width(), kLarge.length - view.height())));

  // Growing the window gives the picture the room; at 1x it then fits.
  ResizeClientArea(QSize(800, 600));
  EXPECT_FALSE(across->isVisibleTo(Picture()));
  EXPECT_FALSE(down->isVisibleTo(Picture()));
  EXPECT_TRUE(ShowsZoomed(ShownPicture(), kLarge, 1));
}

// The texture pixel that view point `at` shows at `factor`.
QPoint PixelAt(const PreviewPane& pane, QPoint at, int factor) {
  // View points count from the scrolled position. Scrolled to (57, 31), the point (10, 10) at 2x
  // is zoomed pixel (67, 41), and so texture pixel (33, 20).
  const QPoint zoomed = pane.Scrolled() + at;
  return {zoomed.x() / factor, zoomed.y() / factor};
}

// The texture pixel in the middle of the part of the texture that shows.
QPoint MiddleShown(const PreviewPane& pane, const TestTexture& texture, int factor) {
  // Places the zoomed texture in view coordinates, shifted back by the scroll position, and cuts
  // it to the viewport. For a texture smaller than the view this gives the texture's own middle:
  // 64 x 64 at 1x, unscrolled, has its centre at (31, 31), wherever the middle of the view is.
  const QRect shown = QRect(-pane.Scrolled(), QSize(texture.width, texture.length) * factor)
                          .intersected(QRect(QPoint(), pane.viewport()->size()));
  return PixelAt(pane, shown.center(), factor);
}

// The pane's scroll bars against its view: each shows exactly when the
// zoomed texture is larger than the view, their ranges reach its last
// pixel, and the view shows the texture from where the bars stand.
void ExpectBarsMatchTheView(const WindowTest& test, const TestTexture& texture, int factor) {
  PreviewPane* pane = test.Picture();
  // The viewport's size already leaves out the bars that show. One bar can therefore make the
  // other necessary by taking room from it, so both directions are judged by this size and not by
  // the pane's.
  const QSize view = pane->viewport()->size();
  const QSize zoomed(texture.width * factor, texture.length * factor);
  const struct {
    QScrollBar* bar;
    int zoomed;
    int view;
    int pane;
  } bars[] = {{pane->horizontalScrollBar(), zoomed.width(), view.width(), pane->width()},
              {pane->verticalScrollBar(), zoomed.height(), view.height(), pane->height()}};
  for (const auto& side : bars) {
    const bool shown = side.bar->isVisibleTo(pane);
    EXPECT_EQ(shown, side.zoomed > side.view) << factor << "x";
    // For example, 64 pixels at 8x are 512 wide; in a view of 400 the bar would run from 0 to 112.
    // When the texture fits, the range is 0 and not negative.
    EXPECT_EQ(side.bar->maximum(), std::max(0, side.zoomed - side.view)) << factor << "x";
    EXPECT_EQ(side.bar->pageStep(), side.view) << factor << "x";
  }
  // Each bar that shows takes its thickness from the view, no more.
  EXPECT_EQ(view.width(), pane->width() - (bars[1].bar->isVisibleTo(pane) ? bars[1].bar->width() : 0));
  EXPECT_EQ(view.height(), pane->height() - (bars[0].bar->isVisibleTo(pane) ? bars[0].bar->height() : 0));
  const QPoint scrolled(bars[0].bar->value(), bars[1].bar->value());
  EXPECT_EQ(pane->Scrolled(), scrolled);
  const QImage shown = test.ShownPicture();
  for (const QPoint at : {QPoint(0, 0), QPoint(view.width() - 1, view.height() - 1)}) {
    const QPoint pixel = PixelAt(*pane, at, factor);
    // A view corner can lie beyond a small texture, where there is no texture pixel to compare
    // with.
    if (pixel.x() >= texture.width || pixel.y() >= texture.length) continue;
    EXPECT_EQ(shown.pixelColor(at), TestColour(texture, TestIndex(texture, pixel.x(), pixel.y())))
        << factor << "x at " << at.x() << "," << at.y();
  }
}

class ZoomTest : public WindowTest {
 protected:
  // Writes and lists a new archive, so row 1 is the given texture. The window is resized before
  // the preview opens, so the pane has its final size when it chooses its first zoom.
  void Preview(const TestTexture& texture, QSize client) {
    WriteChArchiveOf({texture});
    GetTextures("CH.PAC");
    ResizeClientArea(client);
    DoubleClickRow(1);
    ASSERT_FALSE(Picture()->isHidden());
  }
};

constexpr QSize kStartClient(586, 499);

// The keys keep the texture pixel in the middle of what shows of it in the
// middle, at the start size and larger, and the bars follow.
TEST_F(ZoomTest, KeysZoomAboutTheMiddleOfTheViewAndTheBarsFollow) {
  for (const QSize client : {kStartClient, QSize(900, 700)}) {
    SCOPED_TRACE(std::to_string(client.width()) + " x " + std::to_string(client.height()));
    Preview(kLarge, client);
    Picture()->SetZoom(1);
    // Odd offsets, so that the middle does not happen to sit on a multiple of a zoom factor.
    Picture()->horizontalScrollBar()->setValue(57);
    Picture()->verticalScrollBar()->setValue(31);
    const struct {
      int key;
      int factor;
    } steps[] = {{Qt::Key_Plus, 2}, {Qt::Key_Plus, 4}, {Qt::Key_Plus, 8}, {Qt::Key_Minus, 4}, {Qt::Key_Minus, 2},
                 {Qt::Key_Minus, 1}};
    int factor = 1;
    for (const auto& step : steps) {
      const QPoint before = MiddleShown(*Picture(), kLarge, factor);
      PressKey(step.key);
      ASSERT_EQ(Picture()->zoom(), step.factor);
      const QPoint after = MiddleShown(*Picture(), kLarge, step.factor);
      // Zooming in must keep the very same pixel, as each one only grows. Zooming out merges
      // several positions into one pixel, so one pixel of rounding on each axis is allowed.
      EXPECT_LE((after - before).manhattanLength(), step.factor > factor ? 0 : 2) << step.factor << "x";
      ExpectBarsMatchTheView(*this, kLarge, step.factor);
      factor = step.factor;
    }
    // Back to the list, which the next round needs for its double-click.
    ClickPicture();
  }
}

// A texture smaller than the view zooms about its own middle, not about a
// corner: 64 x 64 at 8x shows its middle in the middle of the view.
TEST_F(ZoomTest, ATextureSmallerThanTheViewZoomsAboutItsMiddle) {
  Preview(kSquare, kStartClient);
  for (int factor : {2, 4, 8}) {
    PressKey(Qt::Key_Plus);
    ASSERT_EQ(Picture()->zoom(), factor);
    ExpectBarsMatchTheView(*this, kSquare, factor);
  }
  EXPECT_LE((MiddleShown(*Picture(), kSquare, 8) - QPoint(32, 32)).manhattanLength(), 2);
  // Neither at the top-left nor at the bottom-right corner.
  EXPECT_GT(Picture()->horizontalScrollBar()->value(), 0);
  EXPECT_LT(Picture()->horizontalScrollBar()->value(), Picture()->horizontalScrollBar()->maximum());
}

// Ctrl and the wheel keep the texture pixel under the mouse under it.
TEST_F(ZoomTest, TheWheelZoomsAboutThePointUnderTheMouse) {
  Preview(kLarge, kStartClient);
  Picture()->SetZoom(1);
  for (const QPoint at : {QPoint(10, 10), QPoint(300, 200), QPoint(400, 350)}) {
    Picture()->horizontalScrollBar()->setValue(40);
    Picture()->verticalScrollBar()->setValue(20);
    int factor = Picture()->zoom();
    for (const int degrees : {15, 15, -15}) {
      // Has to be measured before the wheel turns, with the old factor. At (10, 10), scrolled to
      // (40, 20) at 1x, this is pixel (50, 30); at 2x the pane must then be scrolled to 90 or 91
      // across and 50 or 51 down.
      const QPoint before = PixelAt(*Picture(), at, factor);
      QWheelEvent wheel(at, Picture()->viewport()->mapToGlobal(at), {}, QPoint(0, degrees * 8), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(Picture()->viewport(), &wheel);
      const int zoomed = Picture()->zoom();
      EXPECT_LE((PixelAt(*Picture(), at, zoomed) - before).manhattanLength(), zoomed > factor ? 0 : 2)
          << at.x() << "," << at.y() << " at " << zoomed << "x";
      ExpectBarsMatchTheView(*this, kLarge, zoomed);
      factor = zoomed;
    }
    // The next point starts at 1x again; the three turns have left the zoom at 2x.
    Picture()->SetZoom(1);
  }
}

// The arrow keys reach every edge of the texture at every zoom and size.
TEST_F(ZoomTest, TheArrowsReachEveryEdge) {
  for (const QSize client : {kStartClient, QSize(700, 560)}) {
    Preview(kLarge, client);
    for (const int factor : {1, 2, 4, 8}) {
      SCOPED_TRACE(std::to_string(client.width()) + " wide at " + std::to_string(factor) + "x");
      Picture()->SetZoom(factor);
      const QSize view = Picture()->viewport()->size();
      // The limit of 400 presses ends the loop if the keys stop moving the picture, and the check
      // after it then fails instead of the test hanging.
      for (int press = 0; press < 400 && Picture()->Scrolled() != QPoint(); ++press) {
        PressKey(Qt::Key_Left);
        PressKey(Qt::Key_Up);
      }
      EXPECT_EQ(PixelAt(*Picture(), QPoint(0, 0), factor), QPoint(0, 0));
      // Read after SetZoom, since the ranges of the bars grow with the factor.
      const QPoint end(Picture()->horizontalScrollBar()->maximum(), Picture()->verticalScrollBar()->maximum());
      for (int press = 0; press < 400 && Picture()->Scrolled() != end; ++press) {
        PressKey(Qt::Key_Right);
        PressKey(Qt::Key_Down);
      }
      EXPECT_EQ(PixelAt(*Picture(), QPoint(view.width() - 1, view.height() - 1), factor),
                QPoint(kLarge.width - 1, kLarge.length - 1));
      ExpectBarsMatchTheView(*this, kLarge, factor);
    }
    ClickPicture();
  }
}

}  // namespace
}  // namespace pluckor::gui_test
