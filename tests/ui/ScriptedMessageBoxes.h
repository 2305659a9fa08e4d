#pragma once

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "ui/frame/MessageBoxService.h"

// Answers message boxes by kind and remembered-answer number instead of a
// user, and records what was asked. A box nobody scripted fails the test.
class ScriptedMessageBoxes {
 public:
  ScriptedMessageBoxes() {
    CMessageBoxService::SetAnswerer([this](const MessageBoxRequest& request) {
      m_asked.push_back(request);
      auto it = m_answers.find({request.nKind, request.nRememberID});
      if (it != m_answers.end()) return it->second;
      ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
      return MessageBoxAnswer{kBoxResultNone, false};
    });
  }
  ~ScriptedMessageBoxes() { CMessageBoxService::SetAnswerer({}); }

  void Answer(int nKind, uint32_t nRememberID, int nResult, bool bDontShowAgain = false) {
    m_answers[{nKind, nRememberID}] = {nResult, bDontShowAgain};
  }
  const std::vector<MessageBoxRequest>& Asked() const { return m_asked; }

 private:
  std::map<std::pair<int, uint32_t>, MessageBoxAnswer> m_answers;
  std::vector<MessageBoxRequest> m_asked;
};
