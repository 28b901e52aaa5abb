#pragma once

#include <QDockWidget>
#include <QString>

#include "commands/messages.h"

class QPlainTextEdit;

namespace pluckor {

// View → Messages: every outcome's whole text, newest first, each with the
// time it came.
class MessagesPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit MessagesPanel(QWidget* parent);

  void Add(const QString& text);
  // The texts, newest first, without their times.
  const QStringList& texts() const { return texts_; }

 private:
  QPlainTextEdit* view_;
  QStringList texts_;
};

// Hands every message on to `shown` and keeps its text in `panel` too.
class LoggedMessages : public Messages {
 public:
  LoggedMessages(Messages& shown, MessagesPanel& panel) : shown_(shown), panel_(panel) {}

  void Inform(const std::string& text) override;
  bool ConfirmOkCancel(const std::string& text) override;
  bool Progress(int done, int total) override { return shown_.Progress(done, total); }

 private:
  Messages& shown_;
  MessagesPanel& panel_;
};

}  // namespace pluckor
