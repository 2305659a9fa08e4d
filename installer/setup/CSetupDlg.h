#pragma once

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QString>

#include "installer/setup/CSetup.h"
#include "installer/setup/CSetupStrings.h"
#include "installer/setup/SetupPackages.h"

class QCheckBox;
class QLabel;
class QPushButton;

// The installation wizard (dialog 202): a welcome page, one page per
// optional package, the options page with the check boxes, and the finish
// page. Next on the options page runs the installation. Each control's
// object name is its id.
class CSetupDlg : public QDialog {
  Q_OBJECT

 public:
  // Pages: the package pages are numbered like the optional packages.
  static constexpr int kPageFirstPackage = 0;
  static constexpr int kPageLastPackage = kOptionalPackageCount - 1;
  static constexpr int kPageWelcome = 3;
  static constexpr int kPageOptions = 4;
  static constexpr int kPageFinish = 5;

  // Control ids; the check boxes are the packages' nCheckBox.
  static constexpr int kIdBack = 400;
  static constexpr int kIdNext = 1007;
  static constexpr int kIdCancel = 2;
  static constexpr int kIdOptionsText = 1008;
  static constexpr int kIdText = 1009;
  static constexpr int kIdDescription = 1010;

  CSetupDlg(CSetup& setup, const CSetupStrings& strings, QWidget* pParent = nullptr);

  int CurrentPage() const { return m_nPage; }

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;

 private:
  void OnBack();
  void OnNext();
  void ShowWelcome();
  void ShowPackage(int nPage);
  void ShowOptions();
  void ShowFinish();
  void RunInstallation();
  void SetPage(int nPage);
  QPushButton* MakeButton(int nID, const QRect& rect);
  QLabel* MakeText(int nID, const QRect& rect);

  CSetup& m_setup;
  const CSetupStrings& m_strings;
  int m_nPage = kPageWelcome;
  bool m_bCentred = false;

  QPixmap m_logo;
  QPixmap m_pictures[kOptionalPackageCount];
  QString m_strNames[kOptionalPackageCount];
  QString m_strDescriptions[kOptionalPackageCount];
  QString m_strWelcome;
  QString m_strOptions;
  QString m_strFinish;
  QString m_strFinishButton;
  QFont m_titleFont;

  QPushButton* m_pBack = nullptr;
  QPushButton* m_pNext = nullptr;
  QPushButton* m_pCancel = nullptr;
  QCheckBox* m_pChecks[kOptionalPackageCount] = {};
  QLabel* m_pText = nullptr;
  QLabel* m_pDescription = nullptr;
  QLabel* m_pOptionsText = nullptr;
};
