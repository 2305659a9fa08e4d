#pragma once

#include "ui/frame/CWizardPage.h"

class QCheckBox;

// The message box window of one kind: header, icon, text, the kind's
// buttons and, where the answer can be remembered, "Don't show again".
// A warning that asks opens on its safest answer ("No"), so that the
// action key does not confirm it.
class CMessageBoxDlg : public CWizardPage {
  Q_OBJECT

 public:
  // bRememberable false: this box's answer is never stored (its caller has
  // no number for it), so the kind's "Don't show again" is left out.
  CMessageBoxDlg(int nKind, const QString& text, const QString& title, const QString& subtitle,
                 QWidget* pParent = nullptr, bool bRememberable = true);

  [[nodiscard]] bool DontShowAgain() const;
  // Closing the window answers like the last button of the kind.
  void reject() override { done(m_nCloseResult); }

 protected:
  // Centred over the page that asks.
  QPoint PositionOver(const QWidget* pOwner) const override;

 private:
  CFlatButton* AddButton(class QHBoxLayout* pRow, uint32_t nRole, int nResult);

  QCheckBox* m_pDontShow = nullptr;
  int m_nCloseResult = 0;
};
