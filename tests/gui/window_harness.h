#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "tests/support/recording_messages.h"
#include "tests/support/scratch_folder.h"
#include "commands/messages.h"
#include "ui/main_window.h"
#include "ui/preview_pane.h"

class QLabel;
class QLineEdit;
class QMimeData;

// Readable failures for texts of the window.
void PrintTo(const QString& text, std::ostream* out);

namespace pluckor::gui_test {

// The matchers that most of the window's suites check texts with.
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// An item's caption as it shows, without the marks of its access key.
QString Caption(const QAction& action);

// The suites' recorder, which also checks that no message box would open
// under the wait cursor.
class RecordedMessages : public test_support::RecordingMessages {
 protected:
  void Shown(const std::string& text) override;
};

// Answers the next folder dialog by typing `folder` into its name box and
// pressing Enter, or by pressing Esc when `folder` is empty.
void AnswerFolderDialog(const QString& folder);

// The system's temporary folder moved to `folder` while this lives, so that
// a test sees what the window leaves there.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(std::filesystem::path folder);
  ~TemporaryFolderAt();
  TemporaryFolderAt(const TemporaryFolderAt&) = delete;
  TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

  // The files anywhere under it.
  std::vector<std::filesystem::path> Files() const;

 private:
  std::filesystem::path folder_;
  std::optional<QByteArray> previous_;
};

// A shown window over recorded messages, in a fresh working folder of its
// own, with helpers that drive it as a user would: mouse clicks on the
// menus, the list, the picture and the button, typing into the boxes. The
// helpers are public so that tables of cases can call them.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  template <typename Control>
  Control* Find(const char* name) const {
    auto* control = window_->findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QTreeView* List() const { return Find<QTreeView>("TextureList"); }
  PreviewPane* Picture() const { return Find<PreviewPane>("Preview"); }
  QLabel* Count() const;
  QLineEdit* Filter() const;
  // The status line under the client area: what the last command did
  // besides its own sentence.
  std::string StatusLine() const;
  QString StatusText() const { return QString::fromStdString(StatusLine()); }
  // What the preview pane shows on the screen, scroll bars and all.
  QImage ShownPicture() const;

  // Clicks a menu bar item by caption, then the item of its submenu, if any.
  void ChooseMenu(const QString& caption, const QString& item = {});
  // Types `name` into the name box in place of what it shows.
  void TypeArchiveName(const QString& name);
  void TypeAlpha(const QString& text);
  void ClickChangeAlpha();
  void ClickRow(int number, Qt::KeyboardModifiers modifiers = {});
  void DoubleClickRow(int number);
  // A double-click on the list below its rows.
  void DoubleClickBelowRows();
  void ClickPicture();
  // A click on the caption of a column (from 0) of the list.
  void ClickCaption(int column);
  // Types into the filter box in place of what it holds.
  void TypeFilter(const QString& text);
  // A key pressed and released on the widget that has the focus.
  static void PressKey(int key, Qt::KeyboardModifiers modifiers = {});
  // Resizes the window so that its client area measures `client` and waits
  // until the controls are in their places.
  void ResizeClientArea(QSize client);
  // Undo → Undo Last Command.
  void Undo();
  // Types the name and picks Get Textures, as a user lists an archive.
  void GetTextures(const QString& archiveName);
  // What the list offers when a drag of its selected rows starts, once the
  // events that the drag would run have run; nothing when the window
  // refuses the drag.
  std::unique_ptr<QMimeData> DragSelectedRows() const;
  // The rows as the list shows them, text and sub-items.
  std::vector<TextureRow> ListedRows() const;

  RecordedMessages messages_;
  std::unique_ptr<MainWindow> window_;

 private:
  std::optional<test_support::ScratchFolder> folder_;
};

}  // namespace pluckor::gui_test
