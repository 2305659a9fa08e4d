/*
 * Runs the launcher window: an icon list of modules, a details pane below it, a header bar on top
 * and a command bar at the bottom. Event filters on the list catch taps and keys, turn them into a
 * selected row and launch it through the dispatcher. Menu entries and header buttons meet in
 * OnCommand(). The view settings live in g_Cfg.launcher; ComputeLayout() turns them into
 * rectangles and Layout() applies these, also after a drag of the splitter or a turn of the
 * display. The constructor has to classify the screen and create the child widgets before the
 * first Layout().
 */
#include "ui/launcher/CKlemmickDlg.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/StringTable.h"
#include "boot/BootSequence.h"
#include "platform/Device.h"
#include "resources/StringIds.h"
#include "ui/controls/CHeaderBarCtrl.h"
#include "ui/controls/CTapAndHold.h"
#include "ui/controls/DrawHelpers.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/ScreenBounds.h"
#include "ui/frame/PageFrame.h"
#include "ui/frame/PageHelpers.h"
#include "ui/frame/TextFit.h"
#include "ui/launcher/CAboutPage.h"
#include "ui/launcher/CDisplayOrientation.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/cedb/CEDBDriver.h"
#include "ui/modules/cleanup/FileCleanupDriver.h"
#include "ui/modules/finders/FinderDrivers.h"
#include "ui/modules/format/FormatDriver.h"
#include "ui/modules/fragcheck/FATModuleDrivers.h"
#include "ui/modules/notifyq/NotifyQueueDriver.h"
#include "ui/modules/regclean/RegistryCleanupDriver.h"
#include "ui/modules/slack/SlackAnalysisDriver.h"
#include "ui/settings/SettingsCycle.h"

namespace {

struct ModuleDef {
  uint32_t nActionID;
  uint32_t nGroup;
  UiIcon icon;
  uint32_t nLabel, nTitle, nDescription;
};

// The order here is the order of the icons: a row's position becomes both its index in m_modules
// and its row in the list, and m_nSelected counts on the two being equal. The last three numbers
// are string-table entries.
const ModuleDef kModuleDefs[] = {
    {kActFragmentationCheck, 2, UiIcon::kFragmentation, 32828, 32822, 32823},
    {kActDefragment, 2, UiIcon::kDefragment, 32788, 32789, 32790},
    {kActSlackAnalysis, 1, UiIcon::kSlack, 33166, 33167, 33168},
    {kActFormat, 3, UiIcon::kFormat, 32791, 32792, 32793},
    {kActDatabases, 1, UiIcon::kDatabases, 32832, 32833, 32834},
    {kActDuplicateFiles, 2, UiIcon::kDuplicates, 32958, 32959, 32960},
    {kActBadLinks, 2, UiIcon::kBadLinks, 32998, 32999, 33000},
    {kActFindLargeFiles, 1, UiIcon::kLargeFiles, 32829, 32830, 32831},
    {kActFindLargeFolders, 1, UiIcon::kLargeFolders, 33050, 33051, 33052},
    {kActNotificationQueue, 2, UiIcon::kNotifications, 33093, 33094, 33095},
    {kActFileSystemCleanup, 2, UiIcon::kCleanup, 33236, 33237, 33238},
    {kActRegistryCleanup, 2, UiIcon::kRegistryCleanup, 33283, 33284, 33285},
};

// Layout distances, unscaled pixels.
constexpr int kHeaderBandHeight = 23;
constexpr int kEdge = 1;
constexpr int kHiddenHeaderGap = 2;
constexpr int kSplitterBand = 3;
constexpr int kDragLimit = 25;
constexpr int kCommandBarHeight = 26;
constexpr int kIconSpacing = 72;
constexpr int kLargeIconSize = 32;
constexpr int kHeaderImageSize = 16;
constexpr int kStartupDelay = 100;
constexpr uint32_t kHeaderBarID = 102;
const QColor kSplitterColour(255, 0, 0);

// Right and bottom are exclusive edges. Edges that cross give an empty size rather than a negative
// one: top 30 and bottom 20 make a height of 0.
QRect FromEdges(int nLeft, int nTop, int nRight, int nBottom) {
  return QRect(nLeft, nTop, std::max(0, nRight - nLeft), std::max(0, nBottom - nTop));
}

// The header bar's two images (bitmaps 870 and 871 in one strip).
QPixmap HeaderBarBitmap() {
  const int nSize = Scaled(kHeaderImageSize);
  QPixmap strip(2 * nSize, nSize);
  strip.fill(QColor(CHeaderBarCtrl::kMaskColour));
  QPainter painter(&strip);
  painter.drawPixmap(0, 0, DrawUiIcon(UiIcon::kLegend, nSize));
  painter.drawPixmap(nSize, 0, DrawUiIcon(UiIcon::kArrowRight, nSize));
  return strip;
}

void SetCheckedSilently(QAction* action, bool bChecked) {
  const QSignalBlocker blocker(action);
  action->setChecked(bChecked);
}

}  // namespace

CKlemmickDlg::CKlemmickDlg(QWidget* pParent) : QDialog(pParent), m_dispatcher(this) {
  RegisterSlackAnalysis(m_dispatcher);
  RegisterFormat(m_dispatcher);
  RegisterFATModules(m_dispatcher);
  RegisterRegistryCleanup(m_dispatcher);
  RegisterNotifyQueue(m_dispatcher);
  RegisterCEDB(m_dispatcher);
  RegisterFinders(m_dispatcher);
  RegisterFileSystemCleanup(m_dispatcher);
  setWindowIcon(QIcon(DrawUiIcon(UiIcon::kDefragment, kLargeIconSize)));
  // Comes before the child widgets are made, because Scaled() and the choice of fonts follow the
  // class set here.
  ClassifyDeviceScreen();
  ResetWaitCursor();
  const bool bBooted = BootApplication();
  m_nSelected = -1;
  m_bDragging = false;
  if (!bBooted) {
    // The window still appears, then closes as the boot failed.
    m_nExitCode = kExitBootFailed;
    // Queued until an event loop runs: done() called inside the constructor would come before
    // there is a dialog loop to end.
    QTimer::singleShot(0, this, [this] { done(kExitBootFailed); });
  }
  setWindowTitle(QString::fromStdString(LoadStringText(kStrProductName)));
  CreateHeaderBar();
  CreateMenus();
  CreateModuleList();
  m_pDetails = new QPlainTextEdit(this);
  m_pDetails->setReadOnly(true);
  ApplyFonts();
  ShowWelcome();
  // Setting the size can bring a resizeEvent(), and Layout() uses the header bar, the menu bar,
  // the list and the details pane, so all four exist by now.
  ApplyScreenSize();
  Layout();
  UpdateMenuState();

  m_startupTimer.setSingleShot(true);
  m_startupTimer.setInterval(kStartupDelay);
  connect(&m_startupTimer, &QTimer::timeout, this, &CKlemmickDlg::OnDeferredStartup);
  m_startupTimer.start();
}

CKlemmickDlg::~CKlemmickDlg() {
  ShutdownApplication();
  m_startupTimer.stop();
}

// Also called after a ClearType change, when OnCommand() has deleted the old bar. A child made
// while the window is already showing stays hidden, so Layout() has to follow to show it and give
// it its place.
void CKlemmickDlg::CreateHeaderBar() {
  m_pHeaderBar = new CHeaderBarCtrl(this);
  m_pHeaderBar->Create(CHeaderBarCtrl::kStyleFlat | CHeaderBarCtrl::kStyleList, QRect(), this, kHeaderBarID);
  // Without its images the bar still works, on its texts alone.
  if (!m_pHeaderBar->SetBitmap(2, HeaderBarBitmap(), true)) LogWarning("  The header bar's images could not be made");
  m_pHeaderBar->AddLeftButton(0, m_pHeaderBar->AddString(kStrHeaderView), kCmdHeaderView,
                              CHeaderBarCtrl::kButtonDropDown, 0);
  m_pHeaderBar->AddRightButton(1, m_pHeaderBar->AddString(kStrHeaderShortcuts), kCmdHeaderShortcuts,
                               CHeaderBarCtrl::kButtonDropDown, 0);
  connect(m_pHeaderBar, &CHeaderBarCtrl::Command, this, [this](uint32_t nCommand) { OnCommand(nCommand); });
}

void CKlemmickDlg::CreateMenus() {
  m_pMenuBar = new QMenuBar(this);
  auto addCommand = [this](QMenu* menu, uint32_t nText, uint32_t nCommand) {
    QAction* action = menu->addAction(LoadQText(nText));
    connect(action, &QAction::triggered, this, [this, nCommand] { OnCommand(nCommand); });
    return action;
  };
  QMenu* file = m_pMenuBar->addMenu(LoadQText(kStrMenuFile));
  addCommand(file, kStrMenuExit, kCmdExit);
  QMenu* edit = m_pMenuBar->addMenu(LoadQText(kStrMenuEdit));
  addCommand(edit, kStrMenuSettings, kCmdSettings);
  QMenu* view = m_pMenuBar->addMenu(LoadQText(kStrMenuView));
  m_pHeaderAction = addCommand(view, kStrMenuHeader, kCmdHeader);
  m_pHeaderAction->setCheckable(true);
  m_pDetailsAction = addCommand(view, kStrMenuDetails, kCmdDetails);
  m_pDetailsAction->setCheckable(true);
  view->addSeparator();
  m_pRotateMenu = view->addMenu(LoadQText(kStrMenuRotate));
  // Runs from 0 to 6, as 33127 - 33121 is 6, and so relies on the commands and their texts being
  // numbered in the same unbroken order.
  for (uint32_t i = 0; i <= CDisplayOrientation::kCmdLandscape270 - CDisplayOrientation::kCmdRotateCW; ++i) {
    const uint32_t nCommand = CDisplayOrientation::kCmdRotateCW + i;
    QAction* action = addCommand(m_pRotateMenu, kStrMenuRotateCW + i, nCommand);
    // The first three commands turn the display relative to its present position and have no state
    // to show; from 33124 on they name an orientation, which can carry the tick.
    action->setCheckable(nCommand >= CDisplayOrientation::kCmdPortrait0);
    // UpdateMenuState() works out the command from the position here, so no command may be
    // skipped.
    m_rotateActions.push_back(action);
  }
  QMenu* help = m_pMenuBar->addMenu(LoadQText(kStrMenuHelp));
  addCommand(help, kStrMenuAbout, kCmdAbout);
  addCommand(help, kStrMenuHelpEntry, kCmdHelp);
}

void CKlemmickDlg::CreateModuleList() {
  m_pList = new QListWidget(this);
  m_pList->setViewMode(QListView::IconMode);
  m_pList->setMovement(QListView::Static);
  m_pList->setResizeMode(QListView::Adjust);
  m_pList->setWordWrap(true);
  m_pList->setGridSize(QSize(Scaled(kIconSpacing), Scaled(kIconSpacing)));
  m_pList->setIconSize(QSize(Scaled(kLargeIconSize), Scaled(kLargeIconSize)));
  m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
  m_pList->installEventFilter(this);
  m_pList->viewport()->installEventFilter(this);
  // Installed after the launcher's own filter, so that it sees the stylus first.
  m_pHold = new CTapAndHold(m_pList->viewport());
  connect(m_pHold, &CTapAndHold::Held, this, &CKlemmickDlg::ShowModuleMenu);
  connect(m_pList, &QWidget::customContextMenuRequested, this, &CKlemmickDlg::ShowModuleMenu);
  // Keys and the D-pad move the current item, and select it: its
  // description follows. (The focus alone makes an item current, unselected.)
  connect(m_pList, &QListWidget::currentRowChanged, this, [this](int nRow) {
    // SelectModule() changes m_nSelected before the current row, so the signal it causes itself
    // ends at this test instead of calling it again.
    if (nRow >= 0 && nRow != m_nSelected && m_pList->item(nRow)->isSelected()) SelectModule(nRow);
  });
  for (const ModuleDef& def : kModuleDefs) {
    const int nIndex = static_cast<int>(m_modules.size());
    m_modules.push_back({def.nActionID, def.nGroup, def.icon, LoadQText(def.nLabel), LoadQText(def.nTitle),
                         LoadQText(def.nDescription), 0, nIndex});
    auto* item = new QListWidgetItem(QIcon(DrawUiIcon(def.icon, Scaled(kLargeIconSize))), m_modules.back().strLabel,
                                     m_pList);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
}

void CKlemmickDlg::ApplyFonts() {
  const bool bHigh = IsHighResolution();
  FitListFont(bHigh ? kFontBold6 : kFontBold7);
  SetControlFont(bHigh ? kFont6 : kFont7, m_pDetails);
  SetControlFont(bHigh ? kFontBold6 : kFont7, m_pHeaderBar);
}

// The labels wrap between words under their icons: while a word is wider
// than its cell leaves room for, the list takes the next smaller face.
void CKlemmickDlg::FitListFont(uint32_t dwFont) {
  // With a grid of 72 pixels and a style margin of 2, a word has 72 - 2 * 3 = 66 pixels.
  const int nRoom = m_pList->gridSize().width() - 2 * (m_pList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  // FitFace() changes the list's font before each test, so the metrics are fetched anew inside the
  // test. When no face is small enough, the smallest one tried stays.
  FitFace(m_pList, dwFont, [&] { return WidestLabelWord(m_pList->fontMetrics()) <= nRoom; });
}

int CKlemmickDlg::WidestLabelWord(const QFontMetrics& metrics) const {
  int nWidest = 0;
  for (const ModuleRecord& module : m_modules)
    for (const QString& word : module.strLabel.split(' ')) nWidest = std::max(nWidest, metrics.horizontalAdvance(word));
  return nWidest;
}

void CKlemmickDlg::ShowWelcome() {
  m_pDetails->setPlainText(FormatPageText(kStrWelcome, LoadStringText(kStrProductName)));
}

QString CKlemmickDlg::DetailsText() const { return m_pDetails->toPlainText(); }

// The launcher fills the screen below the navigation bar; its command bar
// takes the bottom band.
void CKlemmickDlg::ApplyScreenSize() {
  // The class may have changed with a turn of the display, and Scaled() below depends on it.
  ClassifyDeviceScreen();
  uint32_t width = 0;
  uint32_t height = 0;
  platform::Device::GetScreenSize(&width, &height);
  setFixedSize(static_cast<int>(width), static_cast<int>(height) - Scaled(ScreenBounds::kNavigationBarHeight));
}

QRect CKlemmickDlg::ClientRect() const { return QRect(0, 0, width(), height() - Scaled(kCommandBarHeight)); }

// The gap that ComputeLayout() keeps between the list and the details pane: 4 pixels, or 8 on a
// high-resolution screen. Painting and mouse handling use this height too, so it has to change
// together with the layout.
int CKlemmickDlg::SplitterBandHeight() const { return Scaled(kSplitterBand) + Scaled(kEdge); }

// Works out the rectangles without touching a widget, but writes a corrected splitter position
// back through pSliderPos. For a client of 240 x 268 with header and details shown and the
// position unset (-1), 268 / 3 * 2 gives 178 in whole numbers; the list then runs from 24 to 178
// and the details from 182 to 267.
LauncherLayout CKlemmickDlg::ComputeLayout(const QRect& client, int nHeaderHeight, bool bShowHeader, bool bShowDetails,
                                           int32_t* pSliderPos) {
  const int nTop = client.top();
  const int nBottom = client.top() + client.height();
  const int nLeft = client.left();
  const int nRight = client.left() + client.width();
  // A position the splitter could not be dragged to (one kept from a taller
  // screen before the display turned) counts as unset: the details pane
  // keeps its room.
  const int nLowest = nBottom - Scaled(kDragLimit) - Scaled(kEdge);
  if (*pSliderPos == -1 || *pSliderPos > nLowest) *pSliderPos = client.height() / 3 * 2;

  LauncherLayout layout;
  layout.nSliderPos = *pSliderPos;
  layout.header = bShowHeader ? QRect(nLeft, nTop, client.width(), nHeaderHeight) : QRect();
  // A hidden header gives its height back to the list, which then starts 2 pixels from the top: 23
  // + 2 - 23.
  const int nListTop = bShowHeader ? nTop + Scaled(kHeaderBandHeight) + Scaled(kEdge)
                                   : nTop + Scaled(kHeaderBandHeight) + Scaled(kHiddenHeaderGap) - nHeaderHeight;
  const int nListBottom = bShowDetails ? *pSliderPos : nBottom - Scaled(kEdge);
  layout.list = FromEdges(nLeft + Scaled(kEdge), nListTop, nRight - Scaled(kEdge), nListBottom);
  layout.details = bShowDetails ? FromEdges(nLeft + Scaled(kEdge), *pSliderPos + Scaled(kSplitterBand) + Scaled(kEdge),
                                            nRight - Scaled(kEdge), nBottom - Scaled(kEdge))
                                : QRect();
  return layout;
}

void CKlemmickDlg::Layout() {
  const QRect client = ClientRect();
  const LauncherSettings& view = g_Cfg.launcher;
  // Passing the setting's own address makes the corrected splitter position the one kept in g_Cfg.
  m_layout = ComputeLayout(client, Scaled(kHeaderBandHeight), view.dwShowHeaderBar != 0, view.dwShowDetailsView != 0,
                           &g_Cfg.launcher.nLauncherSliderPos);
  m_pHeaderBar->setVisible(view.dwShowHeaderBar != 0);
  if (view.dwShowHeaderBar) m_pHeaderBar->setGeometry(m_layout.header);
  m_pDetails->setVisible(view.dwShowDetailsView != 0);
  if (view.dwShowDetailsView) m_pDetails->setGeometry(m_layout.details);
  m_pList->setGeometry(m_layout.list);
  m_pList->doItemsLayout();
  // QRect::bottom() is the last row inside, so with a height of 268 it is 267 and the bar starts
  // at 268.
  m_pMenuBar->setGeometry(0, client.bottom() + 1, width(), Scaled(kCommandBarHeight));
  update();
}

void CKlemmickDlg::UpdateMenuState() {
  SetCheckedSilently(m_pHeaderAction, g_Cfg.launcher.dwShowHeaderBar != 0);
  SetCheckedSilently(m_pDetailsAction, g_Cfg.launcher.dwShowDetailsView != 0);
  uint32_t nCurrent = 0;
  uint32_t dwSupported = 0;
  const bool bCanRotate = CDisplayOrientation::IsAvailable() && CDisplayOrientation::Query(&nCurrent, &dwSupported);
  m_pRotateMenu->setEnabled(bCanRotate);
  for (size_t i = 0; i < m_rotateActions.size(); ++i) {
    if (!m_rotateActions[i]->isCheckable()) continue;
    const uint32_t nCommand = CDisplayOrientation::kCmdRotateCW + static_cast<uint32_t>(i);
    // The bCanRotate test matters when the display cannot be asked: nCurrent may then still be 0,
    // which is also the value of the 0-degree orientation and could tick its entry.
    SetCheckedSilently(m_rotateActions[i], bCanRotate && CDisplayOrientation::Target(nCommand, nCurrent) == nCurrent);
  }
}

// A row outside the list, such as -1 for a tap on empty ground, clears the selection and brings
// the welcome text back. In single-tap mode the first tap on a module selects it and the next one
// launches it; in double-tap mode a repeated tap just selects it again.
void CKlemmickDlg::OnListTap(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_modules.size())) {
    m_nSelected = -1;
    m_pList->clearSelection();
    ShowWelcome();
    return;
  }
  if (nIndex == m_nSelected && !g_Cfg.launcher.dwDblClickActivation) {
    Launch(nIndex);
    return;
  }
  SelectModule(nIndex);
}

void CKlemmickDlg::SelectModule(int nIndex) {
  m_nSelected = nIndex;
  m_pList->setCurrentRow(nIndex);
  m_pDetails->setPlainText(m_modules[nIndex].strDescription);
}

// In single-tap mode the second press of a quick pair counts as a plain tap, so the pair selects
// and then launches. In double-tap mode OnListTap() cannot launch, so the Launch() after it is the
// only one.
void CKlemmickDlg::OnListDoubleTap(int nIndex) {
  if (!g_Cfg.launcher.dwDblClickActivation) {
    OnListTap(nIndex);
    return;
  }
  if (nIndex < 0 || nIndex >= static_cast<int>(m_modules.size())) return;
  OnListTap(nIndex);
  Launch(nIndex);
}

// nIndex has to be a valid row: the callers compare it with the list's size or rule out -1 first.
void CKlemmickDlg::Launch(int nIndex) {
  const ModuleRecord record = m_modules[nIndex];
  m_dispatcher.LaunchAction(record.nActionID);
}

// Cases that return have done their own work; those that break, the two view switches, go on to
// the shared layout, menu update and saving at the end.
void CKlemmickDlg::OnCommand(uint32_t nCommand) {
  switch (nCommand) {
    case kCmdExit:
      done(1);
      return;
    case kCmdHeader:
      g_Cfg.launcher.dwShowHeaderBar = !g_Cfg.launcher.dwShowHeaderBar;
      break;
    case kCmdDetails:
      g_Cfg.launcher.dwShowDetailsView = !g_Cfg.launcher.dwShowDetailsView;
      break;
    case kCmdSettings:
      // Taps read the activation mode as they come; only fonts need redoing.
      if (RunSettingsCycle(this) & kChangeClearType) {
        delete m_pHeaderBar;
        CreateHeaderBar();
        ApplyFonts();
      }
      Layout();
      return;
    case kCmdAbout: {
      CAboutPage about(this);
      about.exec();
      return;
    }
    case kCmdLaunch:
      if (m_nSelected >= 0) Launch(m_nSelected);
      return;
    case kCmdHeaderView:
    case kCmdHeaderShortcuts:
      PopupPlaceholderMenu(nCommand);
      return;
    default:
      if (nCommand >= CDisplayOrientation::kCmdRotateCW && nCommand <= CDisplayOrientation::kCmdLandscape270)
        Rotate(nCommand);
      return;
  }
  Layout();
  UpdateMenuState();
  g_Cfg.SaveSettings();
}

void CKlemmickDlg::Rotate(uint32_t nCommand) {
  if (CDisplayOrientation::Rotate(nCommand)) {
    // This also reclassifies the screen. Layout() is called as well because a half turn keeps the
    // window's size and brings no resize event.
    ApplyScreenSize();
    Layout();
  }
  // Runs after a failed turn too: choosing a checkable entry flips its tick, and this sets the
  // ticks back to the real orientation.
  UpdateMenuState();
}

void CKlemmickDlg::PopupPlaceholderMenu(uint32_t nCommand) {
  QMenu menu(this);
  menu.addAction(QString::fromStdString(LoadStringText(kStrNotAvailable)))->setEnabled(false);
  QToolButton* button = m_pHeaderBar->ButtonWidget(nCommand);
  // Opens at the button's lower left corner, or at the pointer when the bar has no button for the
  // command.
  menu.exec(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

void CKlemmickDlg::ShowModuleMenu(const QPoint& position) {
  QListWidgetItem* item = m_pList->itemAt(position);
  if (!item) return;
  // A module already selected is left alone here, because in single-tap mode OnListTap() would
  // launch it instead of letting the menu open.
  if (m_pList->row(item) != m_nSelected) OnListTap(m_pList->row(item));
  QMenu menu(this);
  QAction* launch = menu.addAction(LoadQText(kStrMenuLaunch));
  menu.addAction(LoadQText(kStrMenuModuleHelp));
  if (menu.exec(m_pList->viewport()->mapToGlobal(position)) == launch) OnCommand(kCmdLaunch);
}

void CKlemmickDlg::OnDeferredStartup() {
  m_startupTimer.stop();
  CShellIntegration::Offer(this);
}

// Taps and keys are the launcher's: selection, description and activation
// follow its own rules rather than the list's.
bool CKlemmickDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pList && event->type() == QEvent::KeyPress) return OnListKey(static_cast<QKeyEvent*>(event));
  if (watched != m_pList->viewport()) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return OnListStylus(static_cast<QMouseEvent*>(event));
    default:
      return false;
  }
}

// A tap acts when the stylus lifts, unless it was held: a hold opens the
// module's menu instead (a double tap reports its second tap at once).
bool CKlemmickDlg::OnListStylus(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  QListWidgetItem* item = m_pList->itemAt(event->position().toPoint());
  // -1 stands for empty ground, which still counts as a tap; kNoTap, meaning that no tap is
  // pending, has to be a different value.
  const int nIndex = item ? m_pList->row(item) : -1;
  if (event->type() == QEvent::MouseButtonPress) {
    m_nTapped = nIndex;
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    // A double tap arrives as press, release, double click, release. The first release already
    // acted as a tap, and clearing m_nTapped here keeps the last one from acting again.
    m_nTapped = kNoTap;
    OnListDoubleTap(nIndex);
  } else if (m_nTapped != kNoTap) {
    // The row where the stylus came down counts, not the one where it lifts. m_nTapped is cleared
    // before OnListTap(), so no tap stays pending while that call runs.
    const int nTapped = m_nTapped;
    m_nTapped = kNoTap;
    if (!m_pHold->WasHeld()) OnListTap(nTapped);
  }
  return true;
}

// The action key (Enter, or the D-pad's centre) launches the selected module.
bool CKlemmickDlg::OnListKey(QKeyEvent* event) {
  // Other keys go on to the list; those that move its current row reach SelectModule() through
  // currentRowChanged.
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter && event->key() != Qt::Key_Select) return false;
  if (m_nSelected >= 0) Launch(m_nSelected);
  return true;
}

void CKlemmickDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A resize can come before the list exists, when there is nothing to arrange.
  if (m_pList) Layout();
}

void CKlemmickDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The coloured bar shows only during a drag. It fills the gap between the panes: with the
  // splitter at 178 it covers rows 178 to 181, and the details start at 182.
  if (!m_bDragging) return;
  QPainter painter(this);
  DrawGradientBar(painter, QRect(0, m_layout.nSliderPos, width(), SplitterBandHeight()), true, kSplitterColour);
}

void CKlemmickDlg::mousePressEvent(QMouseEvent* event) {
  const int y = event->position().toPoint().y();
  const bool bOnBand = y >= m_layout.nSliderPos && y < m_layout.nSliderPos + SplitterBandHeight();
  if (!g_Cfg.launcher.dwShowDetailsView || !bOnBand) {
    QDialog::mousePressEvent(event);
    return;
  }
  m_bDragging = true;
  // Keeps the grabbed point under the stylus: pressed at 180 with the splitter at 178, the offset
  // is 2, and a move to 200 puts the splitter at 198.
  m_nDragOffset = y - m_layout.nSliderPos;
  // The list and the details pane lie on either side of the band; with the mouse grabbed, moves
  // and the release over them still come here.
  grabMouse();
  update();
}

void CKlemmickDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bDragging) return;
  const QRect client = ClientRect();
  const int y = event->position().toPoint().y();
  const int nHighest = client.top() + Scaled(kHeaderBandHeight) + Scaled(kEdge) + Scaled(kDragLimit);
  // With a client height of 268 the splitter follows the stylus between rows 50 and 241; beyond
  // them it stays where it was. ComputeLayout() uses the same lower limit, so a dragged position
  // is not taken for an unset one.
  const int nLowest = client.top() + client.height() - Scaled(kDragLimit) - Scaled(kEdge);
  if (y <= nHighest || y >= nLowest) return;
  g_Cfg.launcher.nLauncherSliderPos = y - m_nDragOffset;
  Layout();
}

void CKlemmickDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_bDragging) {
    QDialog::mouseReleaseEvent(event);
    return;
  }
  m_bDragging = false;
  releaseMouse();
  // Repaints the band without the bar, now that m_bDragging is off.
  update();
}
