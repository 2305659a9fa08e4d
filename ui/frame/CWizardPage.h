#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include "ui/frame/PageFrame.h"

class CFlatButton;

// Results that end a page of a chain; anything else leaves the chain.
constexpr int kPageNext = 10835;
constexpr int kPageBack = 10836;
constexpr int kPageCancel = 2;

// The modal page every module chain is made of: header band, placement by
// screen class, and the three ways to end.
class CWizardPage : public QDialog {
  Q_OBJECT

 public:
  explicit CWizardPage(QWidget* pParent = nullptr);

  void SetHeader(const QString& title, const QString& subtitle, const QPixmap& icon, int nSeparatorStyle);
  const QString& Title() const { return m_title; }
  const QString& Subtitle() const { return m_subtitle; }

  void EndNext() { done(kPageNext); }
  void EndBack() { done(kPageBack); }
  void EndCancel() { done(kPageCancel); }

  // The controls of the button row, by the identifiers the placement tables
  // give them.
  enum NavigationId : uint32_t { kIdNext = 1022, kIdCancel = 1026, kIdBack = 1030 };

  // Cancel, Back and Next, each ending the page its way and bound to the
  // frame by its identifier; Next is the default.
  struct NavigationButtons {
    CFlatButton* pCancel;
    CFlatButton* pBack;
    CFlatButton* pNext;
  };
  NavigationButtons CreateNavigationButtons();

  // Closing the window counts as Cancel.
  void reject() override { EndCancel(); }

  CPageFrame& Frame() { return m_frame; }
  // Places the page for the current screen (also done when it is shown
  // and whenever it is resized).
  void ApplyPlacement() { m_frame.ApplyPlacement(this); }
  // Registers the tables of the portrait, landscape and square screens (the
  // portrait one is also the page's layout on other screens) and places the
  // page by them, also when it had other tables before.
  void SetPlacementTables(const PlacementRecord* pPortrait, const PlacementRecord* pLandscape,
                          const PlacementRecord* pSquare);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Runs once, when the page is first shown (pages start their work then).
  virtual void OnFirstShow() {}
  // Where the page opens over the window that opened it: on its top left
  // corner, as a page covers the launcher on the device.
  virtual QPoint PositionOver(const QWidget* pOwner) const;

 private:
  CPageFrame m_frame;
  QString m_title;
  QString m_subtitle;
  QPixmap m_icon;
  int m_nSeparatorStyle = kSeparatorTop;
  bool m_bShown = false;
};
