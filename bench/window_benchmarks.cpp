#include "bench/window_benchmarks.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "archive/scan.h"
#include "bench/child_process.h"
#include "bench/engine_benchmarks.h"
#include "bench/timing.h"
#include "bench/window_controls.h"
#include "commands/scan_command.h"
#include "ui/listed_textures.h"
#include "ui/main_window.h"
#include "ui/texture_list_model.h"

namespace pluckor::bench {
namespace {

// A shown window over confirming messages, with its controls at hand.
class WindowUnderTest {
 public:
  WindowUnderTest() : window_(messages_) {
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_)) throw std::runtime_error("the window was never shown");
    list_ = FindControl<QTreeView>(window_, "TextureList");
    rows_ = window_.findChild<TextureListModel*>();
    if (!rows_) throw std::runtime_error("the window has no texture list");
    paintWatch_.rows = rows_;
    list_->viewport()->installEventFilter(&paintWatch_);
  }

  QTreeView& list() { return *list_; }
  TextureListModel& rows() { return *rows_; }
  MainWindow& window() { return window_; }

  void Trigger(const char* command) { FindControl<QAction>(window_, command)->trigger(); }

  // Types the name into the name box and clicks Get Textures on the menu bar.
  void ClickGetTextures(const std::string& archiveName) {
    FindControl<QComboBox>(window_, "ArchiveName")->setEditText(QString::fromStdString(archiveName));
    QMenuBar* bar = window_.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(FindControl<QAction>(window_, "GetTextures")).center());
  }

  // Previews the first row with a double-click on the list, then clicks the
  // picture to go back to the list.
  void PreviewFirstRow() {
    list_->setCurrentIndex(list_->model()->index(0, 0));
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton);
    QTest::mouseClick(FindControl<QAbstractScrollArea>(window_, "Preview")->viewport(), Qt::LeftButton);
  }

  void ChangeAlpha(const std::string& alpha) {
    FindControl<QLineEdit>(window_, "AlphaValue")->setText(QString::fromStdString(alpha));
    FindControl<QPushButton>(window_, "ChangeAlpha")->click();
  }

  // Handles events until the list has painted itself with rows in it.
  void WaitForFilledPaint() {
    paintWatch_.painted = false;
    while (!paintWatch_.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

 private:
  class PaintWatch : public QObject {
   public:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint && rows->RowCount() > 0) painted = true;
      return false;
    }
    const TextureListModel* rows = nullptr;
    bool painted = false;
  };

  ConfirmingMessages messages_;
  MainWindow window_;
  QTreeView* list_ = nullptr;
  TextureListModel* rows_ = nullptr;
  PaintWatch paintWatch_;
};

// Fills the list as the scan does: room made for every row, then the rows.
Outcome FillWith(TextureList& list, const std::vector<TextureRow>& rows) {
  list.Clear();
  list.Reserve(static_cast<int>(rows.size()));
  for (const TextureRow& row : rows) list.Append(row);
  return Outcome::Completed();
}

// The rows argument of pluckor-cli that names every row of the archive.
std::string EveryRowOf(const std::string& archiveName) {
  PlainTextureList scanned;
  ArchiveBytes archive;
  Require(ScanArchive(archiveName, scanned, archive), "the scan");
  return "1-" + std::to_string(scanned.RowCount());
}

}  // namespace

std::vector<Result> BenchmarkWindow(const std::string& archiveName, int repetitions) {
  PlainTextureList scanned;
  ArchiveBytes archive;
  Require(ScanArchive(archiveName, scanned, archive), "the scan");
  const std::vector<TextureRow>& rows = scanned.rows();

  WindowUnderTest window;
  const auto emptyList = [&] {
    window.rows().Refill([](TextureList& list) { return FillWith(list, {}); });
    QCoreApplication::processEvents();
  };
  const auto fill = [&] { window.rows().Refill([&](TextureList& list) { return FillWith(list, rows); }); };
  std::vector<TextureRow> plain;
  // Filled, laid out and its first screen of rows painted (at once: a
  // window's paint otherwise waits for the screen's next frame, which may or
  // may not come within the events handled); the same without the paint,
  // a cost of the screen and not of the rows; and the rows in a plain vector.
  const std::vector<double> fills = MeasureInTurn(repetitions, {{emptyList,
                                                                 [&] {
                                                                   fill();
                                                                   QCoreApplication::processEvents();
                                                                   window.list().viewport()->repaint();
                                                                 }},
                                                                {emptyList,
                                                                 [&] {
                                                                   fill();
                                                                   window.list().doItemsLayout();
                                                                 }},
                                                                {[&] { std::vector<TextureRow>().swap(plain); },
                                                                 [&] {
                                                                   plain.reserve(rows.size());
                                                                   for (const TextureRow& row : rows) plain.push_back(row);
                                                                   KeepStores(plain.data());
                                                                 }}});
  const auto clickToFirstPaint = [&] {
    return MeasureMedian(repetitions, {emptyList, [&] {
                                         window.ClickGetTextures(archiveName);
                                         window.WaitForFilledPaint();
                                       }});
  };
  const double firstPaint = clickToFirstPaint();
  // The same with the list sorted by a numeric column, so that every scan
  // sorts its rows before they are shown.
  window.list().header()->setSortIndicator(kWidth, Qt::DescendingOrder);
  const double sortedFirstPaint = clickToFirstPaint();
  window.list().header()->setSortIndicator(-1, Qt::AscendingOrder);

  // Every other row selected, the most ranges a selection of that size can
  // have; what a command pays before its first row is reading it once.
  window.ClickGetTextures(archiveName);
  window.WaitForFilledPaint();
  QAbstractItemModel& shown = window.window().ShownRows();
  QItemSelection scattered;
  for (int line = 0; line < shown.rowCount(); line += 2) {
    scattered.select(shown.index(line, 0), shown.index(line, shown.columnCount() - 1));
  }
  const ListedTextures& list = window.window().ListedRows();
  std::size_t selected = 0;
  const double selectionRead = MeasureMedian(
      repetitions,
      {[&] { window.window().RowSelection().select(scattered, QItemSelectionModel::ClearAndSelect); },
       [&] { selected = list.SelectedRows().size(); }});
  if (selected != static_cast<std::size_t>(scattered.size())) throw std::runtime_error("the selection was read wrong");

  const std::string rowCount = std::to_string(rows.size());
  return {{"list fill " + rowCount + " rows", archiveName, fills[0], fills[2], Goal::Ratio(10)},
          {"list fill " + rowCount + " rows, unpainted", archiveName, fills[1], fills[2], Goal::None()},
          {"click to first paint", archiveName, firstPaint, std::nullopt, Goal::Milliseconds(300)},
          {"click to first paint, sorted", archiveName, sortedFirstPaint, std::nullopt, Goal::Milliseconds(300)},
          {"selection of " + std::to_string(scattered.size()) + " scattered rows read", archiveName, selectionRead,
           std::nullopt, Goal::Milliseconds(50)}};
}

std::vector<Result> BenchmarkWindowAgainstCli(const std::string& archiveName, int repetitions) {
  WindowUnderTest window;
  const std::string folder = std::filesystem::current_path().string();
  const std::string everyRow = EveryRowOf(archiveName);

  // Each window command starts from a list of every row, selected, of the
  // archive as the command before (in either front end) left it; each
  // in-place command on either side starts without an undo journal.
  const auto listed = [&] {
    window.ClickGetTextures(archiveName);
    window.WaitForFilledPaint();
    window.list().selectAll();
  };
  // Removing the last journal frees as much memory as the next command's
  // journal takes. A virtual machine that reports free memory to its host
  // hands it back after about two seconds, and taking it again then costs
  // several times more: a side that started at once would reuse it warm,
  // and the window's own setup takes longer than the CLI's (measured here:
  // the CLI's import took 0.79 s at once, 1.28 s after the wait). So both
  // sides wait the same.
  const auto fresh = [&] {
    std::filesystem::remove(archiveName + ".undo");
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  };
  const auto cli = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-C", folder});
    return [arguments] { return RunChild(PLUCKOR_CLI_PATH, arguments).seconds; };
  };
  const std::vector<double> times = MeasureInTurn(
      repetitions,
      {{[&] {
          listed();
          ::sync();
        },
        [&] { window.Trigger("AllTextures"); }},
       {::sync, {}, cli({"export", archiveName})},
       {[&] {
          fresh();
          listed();
        },
        [&] { window.Trigger("Import"); }},
       {fresh, {}, cli({"import", archiveName, everyRow})},
       {[&] {
          fresh();
          listed();
        },
        [&] { window.ChangeAlpha("80"); }},
       {fresh, {}, cli({"alpha", archiveName, "80", everyRow})}});
  const std::string inCli = "the same in pluckor-cli";
  return {{"window: export all, over same files", archiveName, times[0], times[1], Goal::Ratio(1.2), inCli},
          {"window: import all", archiveName, times[2], times[3], Goal::Ratio(1.2), inCli},
          {"window: alpha all", archiveName, times[4], times[5], Goal::Ratio(1.2), inCli}};
}

std::vector<Result> BenchmarkWindowUndo(const std::string& archiveName, int repetitions) {
  WindowUnderTest window;
  const std::string folder = std::filesystem::current_path().string();
  const std::string everyRow = EveryRowOf(archiveName);
  const auto cli = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-C", folder});
    return RunChild(PLUCKOR_CLI_PATH, arguments).seconds;
  };
  // The files that the imports read, as the export left them.
  cli({"export", archiveName});
  // Each side undoes an import of every row that it made itself, after the
  // same wait as the other commands (see BenchmarkWindowAgainstCli).
  const auto imported = [&](const std::function<void()>& import) {
    return [&, import] {
      std::filesystem::remove(archiveName + ".undo");
      ::sync();
      import();
      ::sync();
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    };
  };
  double answering = 0;
  const std::vector<double> times = MeasureInTurn(
      repetitions, {{imported([&] {
                       window.ClickGetTextures(archiveName);
                       window.WaitForFilledPaint();
                       window.list().selectAll();
                       window.Trigger("Import");
                     }),
                     {},
                     [&] {
                       // Until the list, asked to paint once the undo has
                       // returned, has painted its rows: a list that the undo
                       // left as it was paints nothing of itself.
                       QAction* undo = FindControl<QAction>(window.window(), "Undo");
                       for (int wait = 0; wait < 100 && !undo->isEnabled(); ++wait) QTest::qWait(50);
                       if (!undo->isEnabled()) {
                         throw std::runtime_error(std::filesystem::exists(archiveName + ".undo")
                                                      ? "the window offers no Undo after its import"
                                                      : "the window's import wrote no journal");
                       }
                       const auto start = std::chrono::steady_clock::now();
                       window.Trigger("Undo");
                       const auto undone = std::chrono::steady_clock::now();
                       window.list().viewport()->update();
                       window.WaitForFilledPaint();
                       const auto painted = std::chrono::steady_clock::now();
                       answering = std::max(answering, std::chrono::duration<double>(painted - undone).count());
                       return std::chrono::duration<double>(painted - start).count();
                     }},
                    {imported([&] { cli({"import", archiveName, everyRow}); }),
                     {},
                     [&] { return cli({"undo", archiveName}); }}});
  return {{"window: undo of import all", archiveName, times[0], times[1], Goal::Ratio(1.2), "the same in pluckor-cli"},
          {"window: undo, then its list painted", archiveName, answering, std::nullopt, Goal::Milliseconds(500)}};
}

void RunWindowSession(const std::string& archiveName) {
  WindowUnderTest window;
  window.ClickGetTextures(archiveName);
  window.WaitForFilledPaint();
  window.list().selectAll();
  window.Trigger("AllTextures");
  window.Trigger("SaveToText");
  window.PreviewFirstRow();
  window.Trigger("Import");
  window.ChangeAlpha("80");
  window.ClickGetTextures(archiveName);
  window.WaitForFilledPaint();
}

}  // namespace pluckor::bench
