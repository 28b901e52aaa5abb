// window-screenshots FOLDER OUTDIR: opens the window on the CH.PAC of FOLDER,
// offscreen and grown past its start size, and saves the README's pictures
// into OUTDIR: the list sorted by width (window-list.png), a texture zoomed
// in the alpha view after its alpha was lowered (window-preview.png), and
// the list narrowed by the filter (window-filter.png), the gallery of
// every row (window-gallery.png), and History after an import
// (window-history.png).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <iostream>

#include "archive/texture_list.h"
#include "commands/messages.h"
#include "ui/main_window.h"
#include "ui/preview_pane.h"

namespace {

// The texture that the preview picture shows, the alpha it is given first
// and the filter of the last picture.
const QString kPreviewedRow = QStringLiteral("7_rings");
const QString kAlpha = QStringLiteral("40");
const QString kFilter = QStringLiteral("*r*");
// The texture whose edit History shows.
const QString kImportedRow = QStringLiteral("0_gradient");

// Messages go to the terminal; questions are answered with OK.
class PrintedMessages : public pluckor::Messages {
 public:
  void Inform(const std::string& text) override { std::cerr << "window-screenshots: " << text << '\n'; }
  bool ConfirmOkCancel(const std::string& text) override {
    Inform(text);
    return true;
  }
};

class Session {
 public:
  explicit Session(const QString& outdir) : outdir_(outdir), window_(messages_) {}

  bool Run() {
    window_.resize(860, 600);
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_)) return false;
    list_ = window_.findChild<QTreeView*>("TextureList");
    GetTextures();

    list_->header()->setSortIndicator(pluckor::kWidth, Qt::DescendingOrder);
    if (!ClickRow(kPreviewedRow) || !Save("window-list.png")) return false;

    window_.findChild<QLineEdit*>("AlphaValue")->setText(kAlpha);
    window_.findChild<QPushButton*>("ChangeAlpha")->click();
    GetTextures();
    if (!ClickRow(kPreviewedRow)) return false;
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, RowCentre(kPreviewedRow));
    window_.findChild<pluckor::PreviewPane*>("Preview")->SetZoom(2);
    window_.findChild<QCheckBox*>("AlphaView")->click();
    if (!Save("window-preview.png")) return false;

    window_.findChild<pluckor::PreviewPane*>("Preview")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClicks(window_.findChild<QLineEdit*>("Filter"), kFilter);
    if (!Save("window-filter.png")) return false;

    window_.findChild<QLineEdit*>("Filter")->clear();
    window_.findChild<QAction*>("ViewGallery")->trigger();
    auto* gallery = window_.findChild<QAbstractItemView*>("Gallery");
    for (const QString& row : {kPreviewedRow, QStringLiteral("19_diamond")}) {
      const QModelIndexList found = gallery->model()->match(gallery->model()->index(0, 0), Qt::DisplayRole, row);
      if (found.isEmpty()) return false;
      QTest::mouseClick(gallery->viewport(), Qt::LeftButton, Qt::ControlModifier, gallery->visualRect(found.front()).center());
    }
    if (!Save("window-gallery.png")) return false;

    // An edit imported, turned upside down, then History beside the
    // list: the import and the alpha change above, each with its first row.
    window_.findChild<QAction*>("ViewList")->trigger();
    if (!ClickRow(kImportedRow)) return false;
    window_.findChild<QAction*>("FormatPng")->trigger();
    window_.findChild<QAction*>("SingleTexture")->trigger();
    const QString file = kImportedRow + ".png";
    if (!QImage(file).mirrored(false, true).save(file)) return false;
    window_.findChild<QAction*>("Import")->trigger();
    window_.findChild<QAction*>("ViewHistory")->trigger();
    window_.resize(1200, 600);
    window_.resizeDocks({window_.findChild<QDockWidget*>("HistoryPanel")}, {560}, Qt::Horizontal);
    return Save("window-history.png");
  }

 private:
  void GetTextures() {
    window_.findChild<QComboBox*>("ArchiveName")->setEditText("CH.PAC");
    window_.findChild<QAction*>("GetTextures")->trigger();
  }

  QPoint RowCentre(const QString& row) const {
    const QModelIndexList found = list_->model()->match(list_->model()->index(0, 0), Qt::DisplayRole, row);
    return found.isEmpty() ? QPoint(-1, -1) : list_->visualRect(found.front()).center();
  }

  bool ClickRow(const QString& row) {
    const QPoint at = RowCentre(row);
    if (at.x() < 0) {
      std::cerr << "window-screenshots: CH.PAC has no row " << row.toStdString() << '\n';
      return false;
    }
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, at);
    return true;
  }

  bool Save(const QString& name) {
    QApplication::processEvents();
    const QString path = outdir_ + "/" + name;
    if (window_.grab().save(path)) return true;
    std::cerr << "window-screenshots: cannot write " << path.toStdString() << '\n';
    return false;
  }

  QString outdir_;
  PrintedMessages messages_;
  pluckor::MainWindow window_;
  QTreeView* list_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The pictures show a first start, whatever the user's window remembers.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  if (argc != 3) {
    std::cerr << "usage: window-screenshots FOLDER OUTDIR\n";
    return 2;
  }
  const QString outdir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
  if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
    std::cerr << "window-screenshots: cannot change into " << argv[1] << '\n';
    return 1;
  }
  Session session(outdir);
  return session.Run() ? 0 : 1;
}
