// window-screenshots FOLDER OUTDIR: opens the window on the CH.PAC of FOLDER,
// offscreen, and saves the README's two pictures into OUTDIR: the listed
// archive (window-list.png) and the preview of one texture
// (window-preview.png).

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QTreeView>
#include <iostream>

#include "texture/messages.h"
#include "ui/main_window.h"

namespace {

// The texture that the preview picture shows.
const QString kPreviewedRow = QStringLiteral("7_rings");

// Messages go to the terminal; questions are answered with OK.
class PrintedMessages : public pluckor::Messages {
 public:
  void Inform(const std::string& text) override { std::cerr << "window-screenshots: " << text << '\n'; }
  bool ConfirmOkCancel(const std::string& text) override {
    Inform(text);
    return true;
  }
};

bool Save(QWidget& window, const QString& path) {
  if (window.grab().save(path)) return true;
  std::cerr << "window-screenshots: cannot write " << path.toStdString() << '\n';
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc != 3) {
    std::cerr << "usage: window-screenshots FOLDER OUTDIR\n";
    return 2;
  }
  const QString outdir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
  if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
    std::cerr << "window-screenshots: cannot change into " << argv[1] << '\n';
    return 1;
  }

  PrintedMessages messages;
  pluckor::MainWindow window(messages);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.findChild<QComboBox*>("Combo1")->setEditText("CH.PAC");
  window.findChild<QAction*>("GetTextures")->trigger();

  auto* list = window.findChild<QTreeView*>("ListView1");
  const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, kPreviewedRow);
  if (found.isEmpty()) {
    std::cerr << "window-screenshots: CH.PAC has no row " << kPreviewedRow.toStdString() << '\n';
    return 1;
  }
  const QPoint row = list->visualRect(found.front()).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
  if (!Save(window, outdir + "/window-list.png")) return 1;

  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
  return Save(window, outdir + "/window-preview.png") ? 0 : 1;
}
