#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// Every message box of the installer goes through here, so that an
// unattended run can print the texts and a test can record them.
class CSetupMessageBox {
 public:
  using Shower = std::function<void(QMessageBox::Icon, const QString& title, const QString& text)>;

  static void Show(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* pParent = nullptr);
  // Replaces the box; an empty function brings it back.
  static void SetShower(Shower shower);
};
