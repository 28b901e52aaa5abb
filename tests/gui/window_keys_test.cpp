// The window from the keyboard: access keys on every menu and item, F10 and
// Alt into the menu bar, Ctrl+Q, Enter in the name box and the Tab order.

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <vector>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;

// Adds an active window to the fixture, since key presses here go to the focus widget and an
// application without an active window has none.
class KeysTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QApplication::setActiveWindow(window_.get());
    // A window can be exposed without being active, so the wait in the base SetUp is not enough.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  QWidget* Focus() const { return QApplication::focusWidget(); }
  bool HasFocus(const char* name) const {
    const auto* control = Find<QWidget>(name);
    // A control made of parts counts as focused when one of its parts is: Combo1 has the focus
    // also while its line edit holds it.
    return Focus() == control || control->isAncestorOf(Focus());
  }
};

struct AccessKeyCase {
  const char* item;             // the action that the keys choose
  std::vector<Qt::Key> keys;    // Alt with the first, then the rest alone
};

TEST_F(KeysTest, AltAndTheUnderlinedLetterChooseEveryItem) {
  const AccessKeyCase cases[] = {
      {"GetTextures", {Qt::Key_G}},           {"SingleTexture", {Qt::Key_E, Qt::Key_S}},
      {"AllTextures", {Qt::Key_E, Qt::Key_A}}, {"Import", {Qt::Key_I}},
      {"WatchFiles", {Qt::Key_W, Qt::Key_W}},
      {"ViewGallery", {Qt::Key_V, Qt::Key_G}},  {"ViewList", {Qt::Key_V, Qt::Key_L}},
      {"SaveToText", {Qt::Key_S}},            {"FormatPng", {Qt::Key_R, Qt::Key_P}},
      {"FormatBmp", {Qt::Key_R, Qt::Key_B}},  {"Undo", {Qt::Key_U, Qt::Key_L}}, {"CutDamagedJournal", {Qt::Key_U, Qt::Key_J}},
      {"ViewMessages", {Qt::Key_V, Qt::Key_M}},
  };
  // Undo is there once the archive has a journal.
  std::ofstream("CH.PAC.undo").put('\0');
  TypeArchiveName("CH.PAC");
  for (const AccessKeyCase& test : cases) {
    QSignalSpy chosen(Find<QAction>(test.item), &QAction::triggered);
    PressKey(test.keys.front(), Qt::AltModifier);
    for (std::size_t key = 1; key < test.keys.size(); ++key) {
      QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << test.item << ": no menu opened";
      QTest::keyClick(menu, test.keys[key]);
    }
    EXPECT_EQ(chosen.count(), 1) << test.item;
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << test.item;
  }
  // Every caption shows its letter underlined, and no two items of one menu
  // share a letter.
  const auto checkUnique = [](const QList<QAction*>& actions) {
    std::vector<QChar> letters;
    for (const QAction* action : actions) {
      if (action->isSeparator()) continue;
      const QKeySequence key = QKeySequence::mnemonic(action->text());
      EXPECT_FALSE(key.isEmpty()) << action->text().toStdString();
      EXPECT_EQ(std::count(letters.begin(), letters.end(), action->text()[action->text().indexOf('&') + 1].toLower()), 0)
          << action->text().toStdString();
      letters.push_back(action->text()[action->text().indexOf('&') + 1].toLower());
    }
  };
  checkUnique(window_->menuBar()->actions());
  checkUnique(Find<QMenu>("Export")->actions());
  checkUnique(Find<QMenu>("WriteBack")->actions());
  checkUnique(Find<QMenu>("Format")->actions());
  checkUnique(Find<QMenu>("View")->actions());
}

TEST_F(KeysTest, F10AndALoneAltOpenTheMenuBarAndEscReturns) {
  for (const bool f10 : {false, true}) {
    ASSERT_TRUE(HasFocus("TextureList"));
    if (f10) {
      PressKey(Qt::Key_F10);
    } else {
      PressKey(Qt::Key_Alt, Qt::AltModifier);
    }
    QMenuBar* bar = window_->menuBar();
    EXPECT_EQ(Focus(), bar) << (f10 ? "F10" : "Alt");
    EXPECT_EQ(bar->activeAction(), Find<QAction>("GetTextures"));
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->activeAction(), Find<QMenu>("Export")->menuAction());
    QTest::keyClick(bar, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Find<QMenu>("Export")->isVisible(); }));
    QTest::keyClick(Find<QMenu>("Export"), Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_TRUE(HasFocus("TextureList")) << (f10 ? "F10" : "Alt");
  }
}

TEST_F(KeysTest, CtrlQQuits) {
  EXPECT_EQ(Find<QAction>("Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  PressKey(Qt::Key_Q, Qt::ControlModifier);
  // window_ still owns the closed window, so it can be asked whether it shows.
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(KeysTest, EnterInTheNameBoxLists) {
  WriteChArchive();
  Find<QComboBox>("ArchiveName")->lineEdit()->setFocus();
  TypeArchiveName("CH.PAC");
  PressKey(Qt::Key_Return);
  EXPECT_EQ(List()->model()->rowCount(), 3);
  EXPECT_THAT(messages_.texts, ElementsAre("Done!"));
}

// Along the top from left to right, the alpha box before its button, then
// into the list, or into the picture and the zoom box and Alpha beside it.
TEST_F(KeysTest, TabGoesThroughEveryControlInOrder) {
  const struct {
    bool preview;
    std::vector<const char*> order;
  } modes[] = {{false, {"ArchiveName", "Filter", "AlphaValue", "ChangeAlpha", "TextureList"}},
               {true, {"Zoom", "AlphaView", "ArchiveName", "Filter", "AlphaValue", "ChangeAlpha", "Preview"}}};
  WriteChArchive();
  GetTextures("CH.PAC");
  for (const auto& mode : modes) {
    if (mode.preview) DoubleClickRow(1);
    ASSERT_TRUE(HasFocus(mode.preview ? "Preview" : "TextureList"));
    for (const char* name : mode.order) {
      PressKey(Qt::Key_Tab);
      EXPECT_TRUE(HasFocus(name)) << name << (mode.preview ? " in preview mode" : "");
    }
  }
}

}  // namespace
}  // namespace pluckor::gui_test
