#pragma once

#include "ui/frame/CWizardPage.h"

// The Help menu's About page: product name, version and a line about it.
class CAboutPage : public CWizardPage {
  Q_OBJECT

 public:
  explicit CAboutPage(QWidget* pParent = nullptr);
};
