#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// Kinds of message box: the icon, the buttons, the sound and whether the
// answer can be remembered ("Don't show again").
enum MessageBoxKind : int {
  kBoxInformation = 0,
  kBoxSuccess = 1,
  kBoxWarning = 2,
  kBoxError = 3,
  kBoxYesNo = 5,
  kBoxYesNoWarning = 7,
  kBoxYesNoAll = 12,
};

// Results of the buttons.
constexpr int kBoxResultNone = 0;
constexpr int kBoxResultClose = 1;
constexpr int kBoxResultCancel = 2;
constexpr int kBoxResultYes = 6;
constexpr int kBoxResultNo = 7;
constexpr int kBoxResultYesToAll = 0x9010;
constexpr int kBoxResultNoToAll = 0x9011;

struct MessageBoxRequest {
  int nKind;
  QString text;
  QString title;
  QString subtitle;
  uint32_t nRememberID;
};

struct MessageBoxAnswer {
  int nResult;
  bool bDontShowAgain;
};

// Every message box of the program goes through here, so that a scripted
// answerer can stand in for the user (tests, headless runs).
class CMessageBoxService {
 public:
  using Answerer = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;

  // The remembered answer when nRememberID (0: none) has one; otherwise the
  // box's result, remembered when the user ticked "Don't show again".
  // A kind outside the table shows nothing and gives 0.
  static int Show(int nKind, const QString& text, const QString& title, const QString& subtitle,
                  uint32_t nRememberID, QWidget* pParent = nullptr);

  // Replaces the dialog; an empty answerer brings the dialog back.
  static void SetAnswerer(Answerer answerer);

  static bool IsKnownKind(int nKind);
  static bool CanRemember(int nKind);
  // The profile value of a remembered answer: "DS" and the number.
  static std::string RememberedValueName(uint32_t nRememberID);
};
