#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <vector>

#include "ui/controls/UiIcons.h"
#include "ui/frame/Dispatcher.h"

class CHeaderBarCtrl;
class CTapAndHold;
class QKeyEvent;
class QMouseEvent;
class QAction;
class QFontMetrics;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;

// One module of the launcher's list.
struct ModuleRecord {
  uint32_t nActionID;
  uint32_t nGroup;  // 1 inspects only, 2 can change data, 3 formats
  UiIcon icon;
  QString strLabel;  // also the header title
  QString strTitle;
  QString strDescription;
  uint32_t dwReserved;
  int nIndex;  // position in the list, also the image index
};

// Where the launcher's parts go in its client area.
struct LauncherLayout {
  QRect header;
  QRect list;
  QRect details;
  int nSliderPos;
};

// The program's main window: the modules as a large-icon list, a header
// bar above it and a details pane below. Its construction boots the
// program and its destruction shuts it down.
class CKlemmickDlg : public QDialog {
  Q_OBJECT

 public:
  // Commands of the menus and the header bar.
  enum Command : uint32_t {
    kCmdExit = 32778,
    kCmdSettings = 32788,
    kCmdAbout = 32789,
    kCmdHelp = 32790,
    kCmdDetails = 32791,
    kCmdHeader = 32792,
    kCmdLaunch = 32795,
    kCmdModuleHelp = 32796,
    kCmdHeaderView = 45012,
    kCmdHeaderShortcuts = 45013,
  };
  static constexpr int kExitBootFailed = 1;

  explicit CKlemmickDlg(QWidget* pParent = nullptr);
  ~CKlemmickDlg() override;

  // 1 when the boot failed, 0 otherwise.
  int ExitCode() const { return m_nExitCode; }

  // The launcher's layout for a client rectangle. An unset or out-of-range
  // splitter position becomes two thirds of the height, written back.
  static LauncherLayout ComputeLayout(const QRect& client, int nHeaderHeight, bool bShowHeader, bool bShowDetails,
                                      int32_t* pSliderPos);

  int LaunchAction(uint32_t nActionID) { return m_dispatcher.LaunchAction(nActionID); }
  CDispatcher& Dispatcher() { return m_dispatcher; }

  // A tap (or double tap) on the list; -1 when no module is under the stylus.
  void OnListTap(int nIndex);
  void OnListDoubleTap(int nIndex);
  void OnCommand(uint32_t nCommand);

  int SelectedModule() const { return m_nSelected; }
  const std::vector<ModuleRecord>& Modules() const { return m_modules; }
  QString DetailsText() const;
  QListWidget* List() const { return m_pList; }
  QRect ClientRect() const;
  const LauncherLayout& CurrentLayout() const { return m_layout; }
  // The start-menu shortcut offer, run once shortly after the window appeared.
  void OnDeferredStartup();
  [[nodiscard]] bool DeferredStartupPending() const { return m_startupTimer.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CreateHeaderBar();
  void CreateMenus();
  void CreateModuleList();
  void ApplyFonts();
  void FitListFont(uint32_t dwFont);
  int WidestLabelWord(const QFontMetrics& metrics) const;
  void ApplyScreenSize();
  void Layout();
  void UpdateMenuState();
  void ShowWelcome();
  void SelectModule(int nIndex);
  void Launch(int nIndex);
  bool OnListStylus(QMouseEvent* event);
  bool OnListKey(QKeyEvent* event);
  void PopupPlaceholderMenu(uint32_t nCommand);
  void ShowModuleMenu(const QPoint& position);
  void Rotate(uint32_t nCommand);
  int SplitterBandHeight() const;

  CDispatcher m_dispatcher;
  std::vector<ModuleRecord> m_modules;
  CHeaderBarCtrl* m_pHeaderBar = nullptr;
  QListWidget* m_pList = nullptr;
  QPlainTextEdit* m_pDetails = nullptr;
  QMenuBar* m_pMenuBar = nullptr;
  QAction* m_pHeaderAction = nullptr;
  QAction* m_pDetailsAction = nullptr;
  QMenu* m_pRotateMenu = nullptr;
  std::vector<QAction*> m_rotateActions;
  LauncherLayout m_layout;
  QTimer m_startupTimer;  // timer 36117
  CTapAndHold* m_pHold = nullptr;
  static constexpr int kNoTap = -2;
  int m_nTapped = kNoTap;  // the item under the stylus put down, until it lifts
  int m_nSelected = -1;
  bool m_bDragging = false;
  int m_nDragOffset = 0;
  int m_nExitCode = 0;
};
