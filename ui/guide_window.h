#pragma once

#include <QWidget>

class QTextBrowser;

namespace pluckor {

// Help → Guide (F1): the guide that comes with the program, built into it,
// in a window of its own that needs no network and no browser.
class GuideWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GuideWindow(QWidget* parent);

  QTextBrowser& browser() const { return *browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace pluckor
