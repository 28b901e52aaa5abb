// Export → Texture Pack… and Import → Apply Texture Pack…: the dialogs, the
// pack written and the pack applied to an untouched copy.

#include <gmock/gmock.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::StartsWith;

// Answers the next file dialogs, one name each, by pasting the name into the
// dialog's name box and pressing Enter.
void AnswerFileDialogs(QStringList names) {
  if (names.isEmpty()) return;
  QTimer::singleShot(0, [names]() mutable {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog opened for " << names.front().toStdString();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(names.takeFirst());
    AnswerFileDialogs(names);
    QTest::keyClick(name, Qt::Key_Return);
  });
}

TEST_F(WindowTest, ATexturePackCarriesAnAlphaChangeToAnUntouchedCopy) {
  WriteChArchive();
  const ByteArray original = ReadFile("CH.PAC");
  WriteFile("untouched.pac", original);
  GetTextures("CH.PAC");
  ClickRow(2);
  TypeAlpha("22");
  ClickChangeAlpha();
  const ByteArray modded = ReadFile("CH.PAC");
  ASSERT_NE(modded, original);

  const std::filesystem::path folder = std::filesystem::current_path();
  AnswerFileDialogs({QString::fromStdString((folder / "untouched.pac").string()),
                     QString::fromStdString((folder / "mod.zip").string())});
  ChooseMenu("Export", "Texture Pack\u2026");
  EXPECT_EQ(messages_.texts.back(), "1 row of CH.PAC packed into " + (folder / "mod.zip").string());

  std::filesystem::remove("CH.PAC.undo");
  std::filesystem::remove("CH.PAC");
  WriteFile("CH.PAC", original);
  GetTextures("CH.PAC");
  AnswerFileDialogs({QString::fromStdString((folder / "mod.zip").string())});
  ChooseMenu("Write Back", "Apply Texture Pack\u2026");
  EXPECT_THAT(messages_.texts.back(), StartsWith("1 row written into CH.PAC from mod.zip; undo journal "));
  EXPECT_EQ(ReadFile("CH.PAC"), modded);
}

}  // namespace
}  // namespace pluckor::gui_test
