/*
 * Finds the largest face in which a control's text still fits the room its widget or style leaves
 * for it. FitTextToControl() hands FitFace() a test built on TextFitsControl(), which picks the
 * measure for the kind of control. FitFace() sets a face on the control before it asks the test,
 * so the measures read the font now in force and the last face tried stays on the control. Labels
 * get a second pass with wrapping when no face fits without it.
 */
#include "ui/frame/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"

namespace {

constexpr uint32_t kSmallestFitPoints = 6;
constexpr int kUnbounded = 100000;

int WidestLine(const QFontMetrics& metrics, const QString& text) {
  int nWidest = 0;
  for (const QString& line : text.split('\n')) nWidest = std::max(nWidest, metrics.horizontalAdvance(line));
  return nWidest;
}

[[nodiscard]] bool LabelFits(const QLabel& label) {
  const int m = label.margin();
  const QRect room = label.contentsRect().adjusted(m, m, -m, -m);
  const QFontMetrics metrics(label.font());
  if (!label.wordWrap()) return WidestLine(metrics, label.text()) <= room.width() && metrics.height() <= room.height() + 1;
  // The height is left open so that the wrapped text alone decides it; a width above the room then
  // means a single word is too long to break.
  const QRect need = metrics.boundingRect(QRect(0, 0, room.width(), kUnbounded), Qt::TextWordWrap, label.text());
  return need.width() <= room.width() && need.height() <= room.height() + 1;
}

[[nodiscard]] bool BoxFits(const QAbstractButton& box) {
  QStyleOptionButton option;
  option.initFrom(&box);
  option.text = box.text();
  const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
  const QFontMetrics metrics(box.font());
  return metrics.horizontalAdvance(box.text()) <= room.width() && metrics.height() <= box.height() + 1;
}

[[nodiscard]] bool FlatButtonFits(const CFlatButton& button) {
  const QRect room = button.TextArea();
  const QRect need = QFontMetrics(button.font())
                         .boundingRect(QRect(0, 0, room.width(), kUnbounded), Qt::AlignCenter | Qt::TextWordWrap,
                                       button.text());
  return need.width() <= room.width() && need.height() <= room.height();
}

[[nodiscard]] bool ComboFits(const QComboBox& combo) {
  if (combo.isEditable()) return true;
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  const QRect room = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
  const QFontMetrics metrics(combo.font());
  for (int i = 0; i < combo.count(); ++i)
    if (metrics.horizontalAdvance(combo.itemText(i)) > room.width()) return false;
  return true;
}

bool IsFitted(const QWidget* pControl) {
  return qobject_cast<const QLabel*>(pControl) || qobject_cast<const QCheckBox*>(pControl) ||
         qobject_cast<const QRadioButton*>(pControl) || qobject_cast<const CFlatButton*>(pControl) ||
         qobject_cast<const QComboBox*>(pControl);
}

// Whether the control's text (every entry, for a choice list) fits its room
// in the font it has now.
[[nodiscard]] bool TextFitsControl(const QWidget* pControl) {
  if (auto* pLabel = qobject_cast<const QLabel*>(pControl))
    return pLabel->text().isEmpty() || pLabel->textFormat() == Qt::RichText || LabelFits(*pLabel);
  // Tested before the general button case, which would also match a flat button and measure it by
  // the check box area instead.
  if (auto* pFlat = qobject_cast<const CFlatButton*>(pControl)) return pFlat->text().isEmpty() || FlatButtonFits(*pFlat);
  if (auto* pBox = qobject_cast<const QAbstractButton*>(pControl)) return pBox->text().isEmpty() || BoxFits(*pBox);
  if (auto* pCombo = qobject_cast<const QComboBox*>(pControl)) return ComboFits(*pCombo);
  return true;
}

}  // namespace

bool FitFace(QWidget* pControl, uint32_t dwPackedFont, const std::function<bool()>& fits) {
  const uint32_t nPoints = dwPackedFont & kFontSizeMask;
  // A face of 8 points is tried at 8, 7 and 6; one of 5 points is tried at 5 alone, since the
  // lower bound drops to the face's own size. The test n > 0 keeps the unsigned counter from
  // wrapping round when the size is 0.
  for (uint32_t n = nPoints; n >= std::min(nPoints, kSmallestFitPoints) && n > 0; --n) {
    SetControlFont((dwPackedFont & ~kFontSizeMask) | n, pControl);
    if (fits()) return true;
  }
  return false;
}

void FitTextToControl(QWidget* pControl, uint32_t dwPackedFont) {
  if (!IsFitted(pControl) || (dwPackedFont & kFontSizeMask) == 0) return;
  const auto fits = [pControl] { return TextFitsControl(pControl); };
  if (FitFace(pControl, dwPackedFont, fits)) return;
  auto* pLabel = qobject_cast<QLabel*>(pControl);
  if (!pLabel || pLabel->wordWrap()) return;
  pLabel->setWordWrap(true);
  if (FitFace(pControl, dwPackedFont, fits)) return;
  // No face fitted even with wrapping, so the label goes back to unwrapped text in the smallest
  // face tried.
  pLabel->setWordWrap(false);
}
