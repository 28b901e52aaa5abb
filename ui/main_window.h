#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "archive/outcome.h"
#include "archive/scan.h"
#include "texture/image_format.h"
#include "texture/messages.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace pluckor {

class MessageBoxes;
class PreviewPane;
class TextureListModel;

// Form1, the one window: the archive name, the texture list with its preview
// pane, the alpha box and the menus, each wired to its command.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Shows every message in a message box.
  MainWindow();
  // Hands every message to `messages`, which must outlive the window.
  explicit MainWindow(Messages& messages);
  ~MainWindow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void PlaceCentred();

  void GetTextures();
  void ExportSelectedTextures();
  void ExportAllTextures();
  void ImportTextures();
  void SaveToText();
  void ChangeAlpha();
  void UndoLastWrite();
  void Preview();
  void ClosePreview();

  std::string ArchiveName() const;
  bool RefusesForeignArchive();
  // Runs a command under the wait cursor and shows its failure, if any.
  void Run(const std::function<Outcome(Messages&)>& command);

  std::unique_ptr<MessageBoxes> messageBoxes_;
  Messages* messages_;
  ArchiveBytes archive_;
  ImageFormat format_ = ImageFormat::kBmp;  // what Export writes and Import reads

  TextureListModel* rows_ = nullptr;
  QTreeView* listView1_ = nullptr;
  PreviewPane* picture1_ = nullptr;
  QComboBox* combo1_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
};

}  // namespace pluckor
