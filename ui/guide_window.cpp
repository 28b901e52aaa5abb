#include "ui/guide_window.h"

#include <QTextBrowser>
#include <QVBoxLayout>

// The guide's resources live in the window's library, which the linker
// would leave out unless something names them.
static void LoadGuideResources() { Q_INIT_RESOURCE(guide); }

namespace pluckor {

GuideWindow::GuideWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  LoadGuideResources();
  setObjectName("Guide");
  setWindowTitle("Tavrik Texture Pluckor \u2014 Guide");
  browser_->setObjectName("GuideText");
  browser_->setOpenExternalLinks(true);
  browser_->setSource(QUrl("qrc:/docs/guide.md"), QTextDocument::MarkdownResource);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(720, 640);
}

}  // namespace pluckor
