#pragma once

#include <cstdint>
#include <string>

class QWidget;

// The start-menu shortcut to the program, offered once after start-up.
class CShellIntegration {
 public:
  // Remembered-answer number of the question.
  static constexpr uint32_t kRememberID = 22;

  // Looks for a shortcut to the program in the Programs folder, then in the
  // Start Menu; asks to create one when there is none.
  static void Offer(QWidget* pParent);

  [[nodiscard]] static bool FindProgramShortcut();
  // Replaces "\Klemmick.lnk" in the Start Menu folder.
  [[nodiscard]] static bool CreateStartMenuShortcut();
};
