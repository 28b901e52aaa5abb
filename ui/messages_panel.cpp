/*
 * Logs what the commands say: LoggedMessages writes each text to the panel before it hands the
 * message to the wrapped Messages, so a question is in the log while it still waits for its
 * answer.
 */
#include "ui/messages_panel.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTime>

namespace pluckor {

MessagesPanel::MessagesPanel(QWidget* parent) : QDockWidget("Messages", parent), view_(new QPlainTextEdit(this)) {
  setObjectName("MessagesPanel");
  view_->setObjectName("MessagesText");
  view_->setReadOnly(true);
  view_->setToolTip("What every command said, newest first");
  setWidget(view_);
}

void MessagesPanel::Add(const QString& text) {
  if (text.isEmpty()) return;
  texts_.prepend(text);
  QTextCursor top(view_->document());
  top.movePosition(QTextCursor::Start);
  // The size already counts this text, so the first entry gets no line break after it.
  top.insertText(QTime::currentTime().toString("HH:mm:ss") + "  " + text + (texts_.size() > 1 ? "\n" : ""));
  view_->moveCursor(QTextCursor::Start);
}

void LoggedMessages::Inform(const std::string& text) {
  panel_.Add(QString::fromStdString(text));
  shown_.Inform(text);
}

bool LoggedMessages::ConfirmOkCancel(const std::string& text) {
  panel_.Add(QString::fromStdString(text));
  return shown_.ConfirmOkCancel(text);
}

}  // namespace pluckor
