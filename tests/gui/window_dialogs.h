#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Answers to the dialogs that a command of the window opens, queued before
// the command runs.
namespace pluckor::gui_test {

// Answers the next file dialogs, one name each, by pasting the name into the
// dialog's name box and pressing Enter; an empty name cancels the dialog.
void AnswerFileDialogs(QStringList names);

// Runs `act` on the next modal dialog named `dialog` once it is open.
void WhenDialogOpens(const QString& dialog, std::function<void(QWidget& open)> act);

// Clicks the button named `button` in the next modal dialog named `dialog`.
void ClickInDialog(const QString& dialog, const QString& button);
// The same on a dialog that is open.
void ClickButton(QWidget& dialog, const QString& button);

}  // namespace pluckor::gui_test
