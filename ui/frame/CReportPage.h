#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <vector>

#include "ui/frame/CListPage.h"

// Row styles: they choose the row's icon.
enum ReportRowStyle : int {
  kRowInformation = 0,
  kRowSuccess = 1,
  kRowTool = 2,
  kRowError = 3,
  kRowFile = 4,
  kRowFolder = 5,
  kRowRegistryKey = 6,
  kRowRegistryValue = 7,
};

struct ReportRow {
  int nStyle;
  QString label;
  QString value;
};

// The page that ends every module chain: a two-column list of labelled
// values, filled shortly after the page appears.
class CReportPage : public CListPage {
  Q_OBJECT

 public:
  explicit CReportPage(QWidget* pParent = nullptr);

  void SetTitles(const QString& title, const QString& subtitle);
  void AddRow(const QString& label, const QString& value, int nStyle = kRowInformation);
  void AddRow(const QString& label, int32_t nValue, const QString& suffix, int nStyle, bool bUnknownCheck);
  void AddRow(const QString& label, double dValue, const QString& suffix, int nStyle, bool bUnknownCheck);
  void AddPercentRow(const QString& label, double dValue, const QString& suffix, int nStyle, bool bUnknownCheck);
  // More pages follow: the forward button reads "Next" instead of "Ok".
  void SetNotLast(bool bNotLast);

  const std::vector<ReportRow>& Rows() const { return m_rows; }
  QPushButton* ForwardButton() const { return m_pNext; }
  bool IsFilled() const { return m_bFilled; }

  // The value texts of the number forms; -1 is "N/A" with the check on.
  static QString NumberText(int32_t nValue, const QString& suffix, bool bUnknownCheck);
  static QString FloatText(double dValue, const QString& suffix, bool bUnknownCheck);
  static QString PercentText(double dValue, const QString& suffix, bool bUnknownCheck);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();

  std::vector<ReportRow> m_rows;
  QTimer m_fillTimer;
  bool m_bNotLast = false;
  bool m_bFilled = false;
};
