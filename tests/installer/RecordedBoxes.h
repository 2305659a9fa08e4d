#pragma once

#include <QString>
#include <vector>

#include "installer/setup/CSetupMessageBox.h"

// Stands in for the user at the installer's message boxes and records them.
class RecordedBoxes {
 public:
  struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
  };

  RecordedBoxes() {
    CSetupMessageBox::SetShower([this](QMessageBox::Icon icon, const QString& title, const QString& text) {
      m_boxes.push_back({icon, title, text});
    });
  }
  ~RecordedBoxes() { CSetupMessageBox::SetShower({}); }

  const std::vector<Box>& Boxes() const { return m_boxes; }

 private:
  std::vector<Box> m_boxes;
};
