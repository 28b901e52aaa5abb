#pragma once

#include <QString>

#include "commands/messages.h"

class QWidget;

namespace pluckor {

inline const QString kMessageBoxTitle = QStringLiteral("Tavrik Texture Pluckor");

// Shows every message in a modal box over `parent`, with OK, or with OK and
// Cancel for a question, and waits for the answer. A text too long for the
// screen shows its first lines, how many more there are and its last line,
// and the whole of it under Show Details….
class MessageBoxes : public Messages {
 public:
  explicit MessageBoxes(QWidget* parent) : parent_(parent) {}

  void Inform(const std::string& text) override;
  bool ConfirmOkCancel(const std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace pluckor
