/*
 * Sends message texts to a replaceable function or, when none is set, to a modal box.
 */
#include "installer/setup/CSetupMessageBox.h"

namespace {

CSetupMessageBox::Shower& CurrentShower() {
  static CSetupMessageBox::Shower shower;
  return shower;
}

}  // namespace

void CSetupMessageBox::Show(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* pParent) {
  // A replacement does not receive pParent; it stays in force for the whole program until
  // SetShower changes it.
  if (CurrentShower()) {
    CurrentShower()(icon, title, text);
    return;
  }
  QMessageBox box(icon, title, text, QMessageBox::Ok, pParent);
  box.exec();
}

void CSetupMessageBox::SetShower(Shower shower) { CurrentShower() = std::move(shower); }
