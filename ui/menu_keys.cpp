#include "ui/menu_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>

namespace pluckor {
namespace {

// Some styles leave the menu bar to the mouse: a lone Alt, the arrows, Enter
// and Down then do nothing in it. This one never does.
class KeysReachTheMenuBar : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// Hands the keyboard to the menu bar on F10, as a lone Alt does, and back to
// the control that had it when an item is chosen or Esc leaves the bar.
class MenuBarKeys : public QObject {
 public:
  explicit MenuBarKeys(QMenuBar& bar) : QObject(&bar), bar_(bar) {
    bar.installEventFilter(this);
    connect(new QShortcut(QKeySequence(Qt::Key_F10), bar.window()), &QShortcut::activated, this, &MenuBarKeys::Enter);
    connect(&bar, &QMenuBar::triggered, this, &MenuBarKeys::Leave);
  }

  // Esc on the bar, with no menu open, gives the keyboard back.
  bool eventFilter(QObject*, QEvent* event) override {
    if (!returnTo_ || event->type() != QEvent::KeyPress || QApplication::activePopupWidget()) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    bar_.setActiveAction(nullptr);
    Leave();
    return true;
  }

 private:
  void Enter() {
    if (bar_.hasFocus() || bar_.actions().isEmpty()) return;
    returnTo_ = QApplication::focusWidget();
    bar_.setFocus(Qt::MenuBarFocusReason);
    bar_.setActiveAction(bar_.actions().front());
  }

  void Leave() {
    if (returnTo_ && bar_.hasFocus()) returnTo_->setFocus(Qt::MenuBarFocusReason);
    returnTo_.clear();
  }

  QMenuBar& bar_;
  QPointer<QWidget> returnTo_;
};

}  // namespace

void LetKeysIntoMenuBar(QMenuBar& bar) {
  auto* style = new KeysReachTheMenuBar;
  style->setParent(&bar);
  bar.setStyle(style);
  new MenuBarKeys(bar);
}

}  // namespace pluckor
