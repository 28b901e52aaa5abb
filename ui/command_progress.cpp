/*
 * Passes messages on and, between rows, decides whether to show progress and whether to go on.
 * Progress mostly returns early; once the interval or the delay has passed it updates the dialog
 * and handles events. A message closes the dialog first, and a later Progress call may open a new
 * one, since the clock keeps running.
 */
#include "ui/command_progress.h"

#include <QApplication>
#include <QProgressDialog>

#include "ui/message_boxes.h"

namespace pluckor {

CommandProgress::CommandProgress(Messages& messages, QWidget* window, std::chrono::milliseconds delay)
    : messages_(messages), window_(window), delay_(delay) {
  clock_.start();
}

CommandProgress::~CommandProgress() = default;

void CommandProgress::Inform(const std::string& text) {
  CloseDialog();
  messages_.Inform(text);
}

bool CommandProgress::ConfirmOkCancel(const std::string& text) {
  CloseDialog();
  return messages_.ConfirmOkCancel(text);
}

bool CommandProgress::Progress(int done, int total) {
  // Once heard, a cancel holds for the object's whole life.
  if (cancelled_) return false;
  const bool dialogDue = !dialog_ && std::chrono::milliseconds(clock_.elapsed()) >= delay_;
  // A due dialog skips the throttle: with a delay of 500 ms, a call at 510 ms opens it even if the
  // last look was at 490.
  if (!dialogDue && sinceUpdate_.isValid() && std::chrono::milliseconds(sinceUpdate_.elapsed()) < interval_) {
    // Cancel clicked since the last update is still heard at once.
    cancelled_ = dialog_ && dialog_->wasCanceled();
    return !cancelled_;
  }
  sinceUpdate_.start();
  if (dialogDue) {
    dialog_ = std::make_unique<QProgressDialog>(window_);
    dialog_->setObjectName("Progress");
    dialog_->setWindowTitle(kMessageBoxTitle);
    dialog_->setWindowModality(Qt::WindowModal);
    // Otherwise reaching the maximum would reset and hide the dialog by itself.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(0);
    dialog_->show();
    // Still busy, but the Cancel button answers.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
  }
  if (!dialog_) {
    // Without a dialog the window is not blocked, so clicks and keys must wait while repaints go
    // through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
  }
  dialog_->setMaximum(total);
  dialog_->setValue(done);
  dialog_->setLabelText(QStringLiteral("%1 of %2 rows done").arg(done).arg(total));
  QCoreApplication::processEvents();
  cancelled_ = dialog_->wasCanceled();
  return !cancelled_;
}

void CommandProgress::CloseDialog() {
  if (!dialog_) return;
  dialog_.reset();
  QApplication::changeOverrideCursor(Qt::WaitCursor);
}

}  // namespace pluckor
