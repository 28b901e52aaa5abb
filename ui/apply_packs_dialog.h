#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "commands/apply_command.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace pluckor {

// Apply Texture Pack…'s dialog: the packs in the order they go in, a later
// one winning a row over an earlier one, which the user may change, and the
// plan of what each row gets, each written row's picture before and after.
// Nothing is written until Apply; Cancel leaves everything as it was.
class ApplyPacksDialog : public QDialog {
  Q_OBJECT

 public:
  // Plans `packs` in their order, as PlanTexturePacks does.
  using Planner = std::function<Outcome(const std::vector<std::string>& packs, std::vector<PlanLine>& lines,
                                        std::vector<ByteArray>& after)>;
  // The picture of list row `number`'s record as the archive holds it.
  using Before = std::function<QImage(int number)>;
  // The picture of a record that a write leaves, of list row `number`.
  using After = std::function<QImage(int number, const ByteArray& record)>;

  ApplyPacksDialog(std::vector<std::string> packs, Planner planner, Before before, After after, QWidget* parent);

  // The packs in the order chosen, and their last plan.
  const std::vector<std::string>& packs() const { return packs_; }
  const std::vector<PlanLine>& lines() const { return lines_; }

 private:
  void Replan();
  // Moves the chosen pack `step` places later (or earlier).
  void MoveChosen(int step);
  void ShowOrder();

  std::vector<std::string> packs_;
  Planner planner_;
  Before before_;
  After after_;
  std::vector<PlanLine> lines_;
  QListWidget* order_ = nullptr;
  QTableWidget* plan_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace pluckor
