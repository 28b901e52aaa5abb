/*
 * Builds the window's top row and turns typing, clicks and Enter into the bar's own signals.
 * Nearly all the work is in the constructor; nothing here opens an archive or reads a number out
 * of the alpha text. Most signals carry no value, so a receiver asks ArchiveText or AlphaText for
 * the text as it stands at that moment.
 */
#include "ui/archive_bar.h"

#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "archive/scan.h"

namespace pluckor {

ArchiveBar::ArchiveBar(QWidget* parent) : QWidget(parent) {
  name_ = new QComboBox(this);
  name_->setObjectName("ArchiveName");
  name_->setEditable(true);
  // Without this, Enter would add the typed text to the drop-down list as a new entry.
  name_->setInsertPolicy(QComboBox::NoInsert);
  name_->setToolTip("The archive in the working folder: CH.PAC or CH2.PAC; Enter lists it");
  // A completion in another letter case would put "CH.PAC" over a typed
  // "ch.pac", which names another file.
  name_->completer()->setCaseSensitivity(Qt::CaseSensitive);
  name_->addItems({QString::fromStdString(kChArchiveName), QString::fromStdString(kCh2ArchiveName)});
  // Adding items to an empty box selects the first one, so the selection is cleared again. That
  // also empties the text, which is why the placeholder is set after it, and both come before the
  // connections below so that neither is reported as a change.
  name_->setCurrentIndex(-1);
  name_->setEditText(kPlaceholderName);
  name_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  name_->setMinimumContentsLength(static_cast<int>(kPlaceholderName.size()));
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, &ArchiveBar::listRequested);
  // Fires for typed text, for a picked entry and for SetArchiveText alike.
  connect(name_, &QComboBox::currentTextChanged, this, &ArchiveBar::archiveTextChanged);

  // As wide as any count needs.
  count_ = new QLabel(this);
  count_->setObjectName("TextureCount");
  count_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Number of textures = 000000")));

  filter_ = new QLineEdit(this);
  filter_->setObjectName("Filter");
  filter_->setPlaceholderText("Filter (Ctrl+F)");
  filter_->setToolTip("Shows the rows whose name contains the text, or matches it with * and ?");
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, this, &ArchiveBar::filterChanged);
  connect(filter_, &QLineEdit::returnPressed, this, &ArchiveBar::filterDone);

  changeAlpha_ = new QPushButton("Change Alpha", this);
  changeAlpha_->setObjectName("ChangeAlpha");
  changeAlpha_->setToolTip("Sets the palette alpha of the selected textures to the value in the box");
  connect(changeAlpha_, &QPushButton::clicked, this, &ArchiveBar::changeAlphaRequested);

  alpha_ = new QLineEdit(this);
  alpha_->setObjectName("AlphaValue");
  alpha_->setMaxLength(2);
  // Enter is passed on only for text that the validator accepts. As {0,2} accepts "8" and even an
  // empty box, a receiver of changeAlphaRequested must cope with fewer than two digits.
  alpha_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), alpha_));
  alpha_->setToolTip("The alpha byte as two hexadecimal digits: 80 and above is opaque; Enter changes it");
  connect(alpha_, &QLineEdit::returnPressed, this, &ArchiveBar::changeAlphaRequested);

  alphaRange_ = new QLabel("00-FF", this);
  alphaRange_->setObjectName("AlphaRange");
  alphaRange_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  const int alphaWidth = std::max(fontMetrics().horizontalAdvance(alphaRange_->text()),
                                  fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
  alpha_->setFixedWidth(alphaWidth);

  // The range above the alpha box; the rest on one line, the name box and
  // the filter taking the room a wider window gives.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setVerticalSpacing(0);
  // Column 4 is where the loop below puts the alpha box, counting from the name box at 0. A
  // control added before it shifts this number, and perhaps the stretch columns too.
  layout->addWidget(alphaRange_, 0, 4);
  int column = 0;
  for (QWidget* control : std::initializer_list<QWidget*>{name_, count_, filter_, changeAlpha_, alpha_}) {
    layout->addWidget(control, 1, column++);
  }
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(2, 2);
  // A name is short: the box grows to twice its start width at most.
  name_->setMaximumWidth(2 * name_->sizeHint().width());
}

QString ArchiveBar::ArchiveText() const { return name_->currentText(); }

void ArchiveBar::SetArchiveText(const QString& text) { name_->setEditText(text); }

QString ArchiveBar::AlphaText() const { return alpha_->text(); }

void ArchiveBar::FocusFilter() {
  filter_->setFocus(Qt::ShortcutFocusReason);
  filter_->selectAll();
}

// The alpha box comes before its button, the reverse of their places on screen, so Tab leads from
// the typed value to the button that applies it.
std::array<QWidget*, 4> ArchiveBar::TabStops() const { return {name_, filter_, alpha_, changeAlpha_}; }

}  // namespace pluckor
