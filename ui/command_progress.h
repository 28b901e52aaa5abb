#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <memory>

#include "commands/messages.h"

class QProgressDialog;
class QWidget;

namespace pluckor {

// Shows how far a long command has come. Once the command has run for
// `delay`, a progress dialog over `window` counts the rows done and offers
// Cancel, which stops the command before its next row. All of it runs on the
// window's one thread: events are handled between rows, and the dialog
// keeps the window from taking input while it is open.
class CommandProgress : public Messages {
 public:
  static constexpr std::chrono::milliseconds kDelay{500};
  // Between two looks at the window's events and two updates of the dialog:
  // a command calls Progress after every row, far more often than anyone
  // can see, and each look costs more than a small row.
  static constexpr std::chrono::milliseconds kUpdateInterval{50};

  // The update interval of the CommandProgress objects made from now on;
  // tests that cancel at a chosen row set it to 0 to see every row.
  static void SetUpdateInterval(std::chrono::milliseconds interval) { updateInterval_ = interval; }

  CommandProgress(Messages& messages, QWidget* window, std::chrono::milliseconds delay = kDelay);
  ~CommandProgress() override;
  CommandProgress(const CommandProgress&) = delete;
  CommandProgress& operator=(const CommandProgress&) = delete;

  void Inform(const std::string& text) override;
  bool ConfirmOkCancel(const std::string& text) override;
  bool Progress(int done, int total) override;

 private:
  void CloseDialog();

  Messages& messages_;
  QWidget* window_;
  std::chrono::milliseconds delay_;
  QElapsedTimer clock_;
  QElapsedTimer sinceUpdate_;
  std::chrono::milliseconds interval_ = updateInterval_;
  static inline std::chrono::milliseconds updateInterval_ = kUpdateInterval;
  std::unique_ptr<QProgressDialog> dialog_;
  bool cancelled_ = false;
};

}  // namespace pluckor
