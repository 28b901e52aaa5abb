#pragma once

#include <QObject>
#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace pluckor {

class PaletteStrip;
class PreviewPane;

// What goes with the preview pane on its page: a caption above it naming the
// texture, and in a column to its right the zoom box, the alpha view switch
// and the palette strip. Only Tab gives the zoom box and the switch the
// focus; a click leaves it with the pane, so the keys still reach it.
class PreviewControls : public QObject {
  Q_OBJECT

 public:
  // Lays out `page` with `pane`, a child of it, and the controls round it.
  PreviewControls(PreviewPane& pane, QWidget& page);

  // Names the texture the pane shows last, row `rowText`, and shows them.
  void ShowFor(const std::string& rowText);
  void Hide();
  // The controls that Tab reaches after the pane, in order.
  std::array<QWidget*, 2> TabStops() const;

 private:
  PreviewPane& pane_;
  QLabel* caption_;
  QComboBox* zoom_;
  QCheckBox* alphaView_;
  PaletteStrip* palette_;
  std::array<QWidget*, 4> all_;
};

}  // namespace pluckor
