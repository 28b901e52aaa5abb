#include "ui/message_boxes.h"

#include <QMessageBox>

namespace pluckor {
namespace {

QMessageBox::StandardButton Show(QWidget* parent, const std::string& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::NoIcon, kMessageBoxTitle, QString::fromStdString(text), buttons, parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void MessageBoxes::Inform(const std::string& text) { Show(parent_, text, QMessageBox::Ok); }

bool MessageBoxes::ConfirmOkCancel(const std::string& text) {
  return Show(parent_, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace pluckor
