/*
 * Shows what a set of texture packs would write, and lets the user reorder the packs before
 * agreeing to it. The constructor keeps the pack paths and three callbacks, builds the widgets and
 * fills them once. From then on each move swaps two entries of packs_, redraws the list and plans
 * again, so the list, the table and lines_ follow the same order. Replan gets its lines from the
 * planner and the pictures from the other two callbacks. The dialog itself writes no texture: its
 * buttons only accept or reject.
 */
#include "ui/apply_packs_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "archive/native_path.h"
#include "commands/apply_plan_text.h"

namespace pluckor {
namespace {

// The order must match the header labels set in the constructor; kColumns, last, is the number of
// columns.
enum Column { kAction, kRow, kName, kPack, kWinner, kBefore, kAfter, kColumns };

// Latin-1 turns each byte into one character, so a name with bytes above 7F hex still shows in
// full, where decoding it as UTF-8 could fail.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A null image gives an empty cell. The caller must hand the item to the table, which then owns
// it.
QTableWidgetItem* Picture(const QImage& image) {
  auto* item = new QTableWidgetItem;
  if (!image.isNull()) item->setData(Qt::DecorationRole, image);
  return item;
}

}  // namespace

// The callbacks already run during construction, through Replan, so whatever they refer to must be
// ready by then and outlive the dialog.
ApplyPacksDialog::ApplyPacksDialog(std::vector<std::string> packs, Planner planner, Before before, After after,
                                   QWidget* parent)
    : QDialog(parent),
      packs_(std::move(packs)),
      planner_(std::move(planner)),
      before_(std::move(before)),
      after_(std::move(after)) {
  setObjectName("ApplyPacksDialog");
  setWindowTitle("Apply Texture Packs");

  order_ = new QListWidget(this);
  order_->setObjectName("PackOrder");
  order_->setToolTip("The packs go in from top to bottom: where two bring the same row, the lower one wins");
  // A few packs show at once; the plan takes the room.
  order_->setMaximumHeight(order_->fontMetrics().height() * 6);
  auto* earlier = new QPushButton("&Earlier", this);
  earlier->setObjectName("PackEarlier");
  auto* later = new QPushButton("&Later", this);
  later->setObjectName("PackLater");
  connect(earlier, &QPushButton::clicked, this, [this] { MoveChosen(-1); });
  connect(later, &QPushButton::clicked, this, [this] { MoveChosen(1); });
  auto* moves = new QVBoxLayout;
  moves->addWidget(earlier);
  moves->addWidget(later);
  moves->addStretch();
  auto* packsRow = new QHBoxLayout;
  packsRow->addWidget(order_, 1);
  packsRow->addLayout(moves);

  plan_ = new QTableWidget(0, kColumns, this);
  plan_->setObjectName("Plan");
  plan_->setHorizontalHeaderLabels({"Action", "Row", "FileName", "Pack", "Winner", "Before", "After"});
  plan_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  plan_->setSelectionBehavior(QAbstractItemView::SelectRows);
  plan_->verticalHeader()->hide();
  plan_->setIconSize(QSize(48, 48));
  summary_ = new QLabel(this);
  summary_->setObjectName("PlanSummary");
  summary_->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(this);
  apply_ = buttons->addButton("&Apply", QDialogButtonBox::AcceptRole);
  apply_->setObjectName("ApplyPlan");
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("CancelPlan");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(packsRow);
  layout->addWidget(plan_, 3);
  layout->addWidget(summary_);
  layout->addWidget(buttons);
  resize(720, 520);
  // Both calls need the widgets built above: Replan sets the table, the summary and the Apply
  // button.
  ShowOrder();
  Replan();
}

// List row k stands for packs_[k], which MoveChosen relies on. Clearing the list also loses the
// current row, so a caller that wants it kept must set it again.
void ApplyPacksDialog::ShowOrder() {
  order_->clear();
  for (const std::string& pack : packs_) order_->addItem(QString::fromStdString(Utf8Path(NativePath(pack).filename())));
}

void ApplyPacksDialog::MoveChosen(int step) {
  const int from = order_->currentRow();
  const int to = from + step;
  // With nothing chosen, from is -1 and a step of 1 would give a valid target of 0, so from needs
  // its own test. The first pack cannot go up nor the last one down.
  if (from < 0 || to < 0 || to >= static_cast<int>(packs_.size())) return;
  std::swap(packs_[static_cast<std::size_t>(from)], packs_[static_cast<std::size_t>(to)]);
  ShowOrder();
  // Keeps the moved pack chosen, so pressing the button again carries the same pack further.
  order_->setCurrentRow(to);
  Replan();
}

void ApplyPacksDialog::Replan() {
  std::vector<ByteArray> after;
  // Emptied first so that no line of the previous order survives, whether or not the planner
  // succeeds.
  lines_.clear();
  const Outcome planned = planner_(packs_, lines_, after);
  // Removes the old cells as well as the rows; without it, a Before or After cell that the new
  // plan leaves unset would keep its earlier picture.
  plan_->setRowCount(0);
  if (planned.failed()) {
    summary_->setText(QString::fromStdString(planned.message));
    // Apply stays off until another order gives a plan that can be applied.
    apply_->setEnabled(false);
    return;
  }
  plan_->setRowCount(static_cast<int>(lines_.size()));
  int writes = 0;
  int conflicts = 0;
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    const PlanLine& line = lines_[k];
    const int row = static_cast<int>(k);
    plan_->setItem(row, kAction, new QTableWidgetItem(ActionName(line.action)));
    // Number 0 marks a line without a row in the list: it shows a dash and gets no Before picture.
    plan_->setItem(row, kRow, new QTableWidgetItem(line.number == 0 ? "-" : QString::number(line.number)));
    plan_->setItem(row, kName, new QTableWidgetItem(Latin1(line.name)));
    plan_->setItem(row, kPack, new QTableWidgetItem(QString::fromStdString(line.pack)));
    plan_->setItem(row, kWinner, new QTableWidgetItem(QString::fromStdString(line.by)));
    if (line.number != 0) plan_->setItem(row, kBefore, Picture(before_(line.number)));
    // after runs parallel to lines_, so after[k] holds the bytes for line k. It is indexed only
    // for lines that write.
    if (line.action == PlanAction::kWrite) {
      plan_->setItem(row, kAfter, Picture(after_(line.number, after[k])));
      ++writes;
    }
    conflicts += line.action == PlanAction::kConflict ? 1 : 0;
  }
  plan_->resizeColumnsToContents();
  plan_->resizeRowsToContents();
  // One write and two conflicts read "1 row to write, 2 conflicts: Apply then offers to write the
  // others"; without conflicts the text ends after the first part.
  summary_->setText(QString::number(writes) + (writes == 1 ? " row to write" : " rows to write") +
                    (conflicts > 0 ? ", " + QString::number(conflicts) +
                                         (conflicts == 1 ? " conflict" : " conflicts") +
                                         ": Apply then offers to write the others"
                                   : QString()));
  // Conflicts alone keep Apply available; only a plan with neither writes nor conflicts turns it
  // off.
  apply_->setEnabled(writes > 0 || conflicts > 0);
}

}  // namespace pluckor
