// The progress dialog of a long command: it waits before it opens, counts the
// rows and stops the command on Cancel; an in-place command cancelled keeps
// what it wrote, says how much, and Undo takes it back.

#include <gmock/gmock.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "tests/fixture/canned_archives.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"
#include "ui/command_progress.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace std::chrono_literals;

QProgressDialog* OpenDialog(const QWidget& window) {
  auto* dialog = window.findChild<QProgressDialog*>("Progress");
  return dialog && dialog->isVisible() ? dialog : nullptr;
}

TEST_F(WindowTest, AShortCommandShowsNoProgress) {
  CommandProgress progress(messages_, window_.get());
  for (int done = 0; done <= 100; ++done) EXPECT_TRUE(progress.Progress(done, 100));
  EXPECT_EQ(OpenDialog(*window_), nullptr);
}

TEST_F(WindowTest, ALongCommandCountsItsRowsUntilCancelled) {
  CommandProgress progress(messages_, window_.get(), 50ms);
  EXPECT_TRUE(progress.Progress(0, 4));
  EXPECT_EQ(OpenDialog(*window_), nullptr);
  std::this_thread::sleep_for(60ms);

  EXPECT_TRUE(progress.Progress(1, 4));
  QProgressDialog* dialog = OpenDialog(*window_);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->labelText(), "1 of 4 rows done");
  EXPECT_EQ(dialog->value(), 1);
  EXPECT_EQ(dialog->maximum(), 4);
  // Rows that follow within the update interval are not shown one by one.
  EXPECT_TRUE(progress.Progress(2, 4));
  EXPECT_EQ(dialog->labelText(), "1 of 4 rows done");
  std::this_thread::sleep_for(CommandProgress::kUpdateInterval + 10ms);
  EXPECT_TRUE(progress.Progress(2, 4));
  EXPECT_EQ(dialog->labelText(), "2 of 4 rows done");

  QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_FALSE(progress.Progress(3, 4));
  EXPECT_FALSE(progress.Progress(3, 4));

  // The command's closing message replaces the dialog.
  progress.Inform("2 of 4 rows written");
  EXPECT_EQ(window_->findChild<QProgressDialog*>("Progress"), nullptr);
  EXPECT_THAT(messages_.texts, ElementsAre("2 of 4 rows written"));
}

// Holds up every pass of the window's event loop for 2 ms, as rows on a slow
// disk would, so that a command over a few hundred rows outlasts the
// dialog's delay. Once `writing` says that the command has begun to write
// and the dialog counts `rows` rows done, it clicks Cancel.
class CancelWhileWriting {
 public:
  CancelWhileWriting(const QWidget& window, std::function<bool()> writing, int rows) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &window, writing, rows] {
      std::this_thread::sleep_for(2ms);
      QProgressDialog* dialog = OpenDialog(window);
      if (clicked_ || !dialog || dialog->value() < rows || !writing()) return;
      clicked_ = true;
      QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    });
    timer_.start(0);
  }
  bool clicked() const { return clicked_; }

 private:
  QTimer timer_;
  bool clicked_ = false;
};

constexpr int kLongRows = 600;
constexpr int kCancelAt = 400;

// Every row of a CH.PAC of a few hundred textures, listed and selected.
class LongCommandTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The dialog counts every row, so that Cancel comes at the row chosen.
    CommandProgress::SetUpdateInterval(0ms);
    rows_ = fixture::WriteLargeArchive("CH.PAC", fixture::Layout::kCh, {kLongRows, 3}).rows;
    ASSERT_EQ(rows_.size(), static_cast<std::size_t>(kLongRows));
    original_ = ReadFile("CH.PAC");
    GetTextures("CH.PAC");
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    messages_.texts.clear();
  }

  void TearDown() override {
    CommandProgress::SetUpdateInterval(CommandProgress::kUpdateInterval);
    WindowTest::TearDown();
  }

  static std::size_t Value(const TextureRow& row, SubItem item) { return static_cast<std::size_t>(row.Value(item)); }
  static std::size_t PaletteAt(const TextureRow& row) {
    return Value(row, kOffset) + Value(row, kFilesize) - 4 * Value(row, kColors);
  }

  // Whether the archive's byte at `position` differs from the original's.
  bool Changed(std::size_t position) const {
    std::ifstream archive("CH.PAC", std::ios::binary);
    archive.seekg(static_cast<std::streamoff>(position));
    return archive.get() != original_[position];
  }

  // The rows that the status line says were written, checked against `total`.
  static int WrittenRows(const std::string& message, int total) {
    std::smatch match;
    const std::regex written("(\\d+) rows? written into CH\\.PAC; undo journal CH\\.PAC\\.undo: 1 command");
    if (!std::regex_search(message, match, written)) {
      ADD_FAILURE() << "no count of rows written: " << message;
      return 0;
    }
    const int rows = std::stoi(match[1]);
    EXPECT_GE(rows, kCancelAt);
    EXPECT_LT(rows, total);
    return rows;
  }

  // Undo puts back every row the cancelled command wrote, and lists again.
  void ExpectUndoRestoresTheArchive(const std::string& command, int written) {
    messages_.texts.clear();
    Undo();
    EXPECT_THAT(StatusLine(), StartsWith("Undone: \"" + command + "\" on " +
                                         std::to_string(written) + " rows of CH.PAC: "));
    EXPECT_EQ(ReadFile("CH.PAC"), original_);
  }

  std::vector<TextureRow> rows_;
  std::vector<unsigned char> original_;
};

TEST_F(LongCommandTest, ImportCancelledKeepsTheRowsWrittenAndUndoTakesThemBack) {
  ChooseMenu("Export", "Selected Textures");
  // Every pixel of every file inverted.
  for (const TextureRow& row : rows_) {
    std::vector<unsigned char> bmp = ReadFile(row.text + ".bmp");
    for (std::size_t at = 54 + 4 * Value(row, kColors); at < bmp.size(); ++at) bmp[at] ^= 0xFF;
    WriteFile(row.text + ".bmp", bmp);
  }
  messages_.texts.clear();
  const std::size_t firstPixel = Value(rows_.front(), kOffset) + 64;
  {
    CancelWhileWriting cancel(*window_, [&] { return Changed(firstPixel); }, kCancelAt);
    ChooseMenu("Import");
    ASSERT_TRUE(cancel.clicked()) << "the progress dialog never counted the rows written";
  }
  ASSERT_EQ(messages_.texts.size(), 1u);
  const std::string& message = messages_.texts.front();
  const int written = WrittenRows(StatusLine(), kLongRows);
  EXPECT_THAT(message, StartsWith("Import stopped after " + std::to_string(written) + " of " +
                                  std::to_string(kLongRows) +
                                  " textures; what it wrote stays written, and Undo takes it back."));

  // The first rows hold their inverted pixels and the alpha 80 hex of BMP
  // files; the rest are as they were.
  std::vector<unsigned char> expected = original_;
  for (std::size_t k = 0; k < static_cast<std::size_t>(written); ++k) {
    const TextureRow& row = rows_[k];
    for (std::size_t at = Value(row, kOffset) + 64; at < PaletteAt(row); ++at) expected[at] ^= 0xFF;
    for (std::size_t entry = 0; entry < Value(row, kColors); ++entry) expected[PaletteAt(row) + 4 * entry + 3] = 0x80;
  }
  EXPECT_TRUE(ReadFile("CH.PAC") == expected) << "other bytes than the first " << written << " rows' were written";
  ExpectUndoRestoresTheArchive("import", written);
}

TEST_F(LongCommandTest, ChangeAlphaCancelledKeepsTheRowsWrittenAndUndoTakesThemBack) {
  TypeAlpha("7f");
  const std::size_t firstAlpha = PaletteAt(rows_.front()) + 3;
  ASSERT_NE(original_[firstAlpha], 0x7F);
  {
    CancelWhileWriting cancel(*window_, [&] { return Changed(firstAlpha); }, kCancelAt);
    ClickChangeAlpha();
    ASSERT_TRUE(cancel.clicked()) << "the progress dialog never counted the rows written";
  }
  ASSERT_EQ(messages_.texts.size(), 1u);
  const std::string& message = messages_.texts.front();
  const int written = WrittenRows(StatusLine(), kLongRows);
  EXPECT_THAT(message, StartsWith("Change Alpha stopped after " + std::to_string(written) + " of " +
                                  std::to_string(kLongRows) + " rows."));

  std::vector<unsigned char> expected = original_;
  for (std::size_t k = 0; k < static_cast<std::size_t>(written); ++k) {
    const TextureRow& row = rows_[k];
    for (std::size_t entry = 0; entry < Value(row, kColors); ++entry) expected[PaletteAt(row) + 4 * entry + 3] = 0x7F;
  }
  EXPECT_TRUE(ReadFile("CH.PAC") == expected) << "other bytes than the first " << written << " rows' were written";
  ExpectUndoRestoresTheArchive("alpha", written);
}

}  // namespace
}  // namespace pluckor::gui_test
