/*
 * Answers modal dialogs from timers, because the call that opens such a dialog doesn't return
 * until it closes. A test therefore calls these helpers before the action that opens the dialog,
 * and the callbacks run inside the dialog's own event loop.
 */
#include "tests/gui/window_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

namespace pluckor::gui_test {

// Takes one name per dialog, in the order they open; an empty name cancels its dialog. With
// {"a.bmp", ""} the first gets a.bmp and the second is rejected.
void AnswerFileDialogs(QStringList names) {
  if (names.isEmpty()) return;
  QTimer::singleShot(0, [names]() mutable {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog opened for " << names.front().toStdString();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    const QString answer = names.takeFirst();
    // Queued before this dialog is answered, so the timer is already pending when the next one
    // opens.
    AnswerFileDialogs(names);
    if (answer.isEmpty()) {
      dialog->reject();
      return;
    }
    name->setText(answer);
    QTest::keyClick(name, Qt::Key_Return);
  });
}

// Looks for the dialog every few milliseconds without waiting in between: a
// dialog opened after another one closes can only open once the event loop
// of the first has returned.
void WhenDialogOpens(const QString& dialog, std::function<void(QWidget& open)> act) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, dialog, act] {
    QWidget* open = QApplication::activeModalWidget();
    if (open == nullptr || open->objectName() != dialog) {
      // At 20 ms a try, the 250th miss fails the test after about five seconds.
      if (++*tries < 250) return;
      ADD_FAILURE() << "no " << dialog.toStdString() << " opened";
    } else {
      act(*open);
    }
    // Ends the polling on success and failure alike; deletion is deferred because the timer is
    // still emitting its signal.
    poll->deleteLater();
  });
  poll->start(20);
}

void ClickButton(QWidget& dialog, const QString& button) {
  auto* clicked = dialog.findChild<QAbstractButton*>(button);
  ASSERT_NE(clicked, nullptr) << dialog.objectName().toStdString() << " has no button " << button.toStdString();
  clicked->click();
}

void ClickInDialog(const QString& dialog, const QString& button) {
  WhenDialogOpens(dialog, [button](QWidget& open) { ClickButton(open, button); });
}

}  // namespace pluckor::gui_test
