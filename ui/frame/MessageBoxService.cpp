#include "ui/frame/MessageBoxService.h"

#include <QApplication>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/FormatText.h"
#include "app/Sounds.h"
#include "ui/frame/CMessageBoxDlg.h"

namespace {

struct KindRule {
  int nKind;
  SoundSlot sound;
  bool bCanRemember;
};

const KindRule kKindRules[] = {
    {kBoxInformation, kSoundInformation, true}, {kBoxSuccess, kSoundSuccess, true},
    {kBoxWarning, kSoundWarning, true},         {kBoxError, kSoundError, true},
    {kBoxYesNo, kSoundInformation, true},       {kBoxYesNoWarning, kSoundWarning, true},
    {kBoxYesNoAll, kSoundWarning, false},
};

// Searched by value because the kinds have gaps: 4 or 6 finds no row and gives nullptr.
const KindRule* FindKind(int nKind) {
  for (const KindRule& rule : kKindRules)
    if (rule.nKind == nKind) return &rule;
  return nullptr;
}

CMessageBoxService::Answerer& CurrentAnswerer() {
  // Built on first use, so SetAnswerer also works when called from another static object's
  // constructor.
  static CMessageBoxService::Answerer answerer;
  return answerer;
}

// A box asked for without a parent belongs to the page open now.
MessageBoxAnswer AskUser(const MessageBoxRequest& request, QWidget* pParent) {
  CMessageBoxDlg box(request.nKind, request.text, request.title, request.subtitle,
                     pParent ? pParent : QApplication::activeModalWidget(), request.nRememberID != 0);
  const int nResult = box.exec();
  return {nResult, box.DontShowAgain()};
}

}  // namespace

int CMessageBoxService::Show(int nKind, const QString& text, const QString& title, const QString& subtitle,
                             uint32_t nRememberID, QWidget* pParent) {
  const KindRule* rule = FindKind(nKind);
  if (!rule) return kBoxResultNone;
  const std::string valueName = RememberedValueName(nRememberID);
  uint32_t remembered = 0;
  if (nRememberID != 0 && ReadProfileDWORD(&remembered, valueName, 0)) return static_cast<int>(remembered);

  CSounds::Play(rule->sound);
  const MessageBoxRequest request{nKind, text, title, subtitle, nRememberID};
  const MessageBoxAnswer answer = CurrentAnswerer() ? CurrentAnswerer()(request) : AskUser(request, pParent);
  // An answer that cannot be remembered is asked for again next time.
  if (answer.bDontShowAgain && rule->bCanRemember && nRememberID != 0 &&
      !WriteProfileDWORD(valueName, static_cast<uint32_t>(answer.nResult)))
    LogWarning("  Could not remember the answer to message %d", nRememberID);
  return answer.nResult;
}

void CMessageBoxService::SetAnswerer(Answerer answerer) { CurrentAnswerer() = std::move(answerer); }

bool CMessageBoxService::IsKnownKind(int nKind) { return FindKind(nKind) != nullptr; }

bool CMessageBoxService::CanRemember(int nKind) {
  const KindRule* rule = FindKind(nKind);
  return rule && rule->bCanRemember;
}

std::string CMessageBoxService::RememberedValueName(uint32_t nRememberID) { return FormatText("DS%d", nRememberID); }
