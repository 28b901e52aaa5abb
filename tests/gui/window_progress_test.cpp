// The progress dialog of a long command: it waits before it opens, counts the
// rows and stops the command on Cancel.

#include <gmock/gmock.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <thread>

#include "tests/gui/window_harness.h"
#include "ui/command_progress.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

QProgressDialog* OpenDialog(const QWidget& window) {
  auto* dialog = window.findChild<QProgressDialog*>("Progress");
  return dialog && dialog->isVisible() ? dialog : nullptr;
}

TEST_F(WindowTest, AShortCommandShowsNoProgress) {
  CommandProgress progress(messages_, window_.get());
  for (int done = 0; done <= 100; ++done) EXPECT_TRUE(progress.Progress(done, 100));
  EXPECT_EQ(OpenDialog(*window_), nullptr);
}

TEST_F(WindowTest, ALongCommandCountsItsRowsUntilCancelled) {
  CommandProgress progress(messages_, window_.get(), 50ms);
  EXPECT_TRUE(progress.Progress(0, 4));
  EXPECT_EQ(OpenDialog(*window_), nullptr);
  std::this_thread::sleep_for(60ms);

  EXPECT_TRUE(progress.Progress(1, 4));
  QProgressDialog* dialog = OpenDialog(*window_);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->labelText(), "1 of 4 rows done");
  EXPECT_EQ(dialog->value(), 1);
  EXPECT_EQ(dialog->maximum(), 4);
  EXPECT_TRUE(progress.Progress(2, 4));
  EXPECT_EQ(dialog->labelText(), "2 of 4 rows done");

  QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_FALSE(progress.Progress(3, 4));
  EXPECT_FALSE(progress.Progress(3, 4));

  // The command's closing message replaces the dialog.
  progress.Inform("2 of 4 rows written");
  EXPECT_EQ(window_->findChild<QProgressDialog*>("Progress"), nullptr);
  EXPECT_THAT(messages_.texts, ElementsAre("2 of 4 rows written"));
}

}  // namespace
}  // namespace pluckor::gui_test
