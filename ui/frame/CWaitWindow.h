#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <string>

#include "storage/IWaitWindow.h"

class QLabel;

// The small "please wait" pop-up shown while the interface thread blocks
// in some work: a title line, a detail line and an icon, painted at once
// so that it is visible before the work starts.
class CWaitWindow : public QFrame, public IWaitWindow {
  Q_OBJECT

 public:
  // Size of the window in dialog units.
  static constexpr int kWidthDlu = 134;
  static constexpr int kHeightDlu = 29;

  explicit CWaitWindow(QWidget* pParent = nullptr);

  // Texts shown by the next Show or UpdateTexts.
  void SetTexts(const QString& title, const QString& details);
  void Show();
  void UpdateTexts();

  QString GetTitle() const;
  QString GetDetails() const;

  // IWaitWindow, for the engines' blocking operations.
  void Open(const std::string& title, const std::string& text) override;
  void Close() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Create();
  void ShowPending();

  QString m_strTitle;
  QString m_strDetails;
  QString m_strPendingTitle;
  QString m_strPendingDetails;
  QPixmap m_icon;
  QLabel* m_pTitle = nullptr;    // control 1082
  QLabel* m_pDetails = nullptr;  // control 1083
  // Their fonts; a line too long for the window takes a smaller one or wraps.
  uint32_t m_dwTitleFont = 0;
  uint32_t m_dwDetailFont = 0;
  bool m_bCreated = false;
};
