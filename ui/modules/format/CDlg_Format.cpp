/*
 * Builds one card's format page from the volume table and turns its control values into a format
 * request. The constructor creates and binds the controls, connects their signals and lets
 * FillFromVolume load the lists, the fields and the snapshot. OnFormat then asks for confirmation,
 * collects the options through ReadControls and runs the requests inside RunInWaitWindow. A
 * success fills the page again from the volume table, so the controls and the snapshot follow the
 * new state, and enables Next. A volume that cannot be read leaves both lists empty, and
 * ReadControls refuses to build options from empty lists.
 */
#include "ui/modules/format/CDlg_Format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "app/SizeText.h"
#include "platform/LastError.h"
#include "resources/StringIds.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;
// Ten digits are enough for the largest 32-bit number, 4294967295, but also let larger ones
// through; FieldNumber turns those into 0.
constexpr const char* kDigitsOnly = "\\d{0,10}";

// Each number is used twice: formatted into the item's text and stored as the item's data, by
// which the current type is found and the chosen one read back.
const int kFATTypes[] = {12, 16, 32};
constexpr uint32_t kMinSectorsPerCluster = 1;
constexpr uint32_t kMaxSectorsPerCluster = 128;
// "1 sector, 512B", "8 sectors, 4K".
constexpr const char* kClusterItemFormat = "%d %s, %d%s";
constexpr const char* kBytesUnit = "B";
constexpr const char* kKilobytesUnit = "K";
constexpr uint32_t kKilobyte = 1024;

using Page = CDlg_Format;

// The three tables list the same controls, each with its own positions, and an empty record closes
// each table. In this one the bottom buttons cover 2 to 52, 55 to 105 and 108 to 158, which leaves
// gaps of 3 between them.
const PlacementRecord kPortraitTable[] = {
    {Page::kIdFATTypeLabel, 2, 22, 50, 8, 0, 0, kFont8},
    {Page::kIdFATType, 54, 20, 104, 12, 0, 0, kFont8},
    {Page::kIdClusterSizeLabel, 2, 36, 50, 8, 0, 0, kFont8},
    {Page::kIdClusterSize, 54, 34, 104, 12, 0, 0, kFont8},
    {Page::kIdLowLevel, 2, 49, 156, 10, 0, 0, kFont7},
    {Page::kIdBackupFAT, 2, 60, 156, 10, 0, 0, kFont7},
    {Page::kIdQuick, 2, 71, 156, 10, 0, 0, kFont7},
    {Page::kIdSurface, 2, 82, 156, 10, 0, 0, kFont7},
    {Page::kIdVolumeSizeCheck, 2, 96, 58, 10, 0, 0, kFont8},
    {Page::kIdVolumeSize, 60, 95, 38, 12, 0, 0, kFont8},
    {Page::kIdSizeText, 100, 97, 58, 8, 0, 0, kFont7},
    {Page::kIdRootEntriesCheck, 2, 110, 58, 10, 0, 0, kFont8},
    {Page::kIdRootEntries, 60, 109, 38, 12, 0, 0, kFont8},
    {Page::kIdFormat, 2, 128, 156, 14, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
// The four boxes take the page's width: their texts are long.
const PlacementRecord kLandscapeTable[] = {
    {Page::kIdFATTypeLabel, 2, 22, 44, 8, 0, 0, kFont8},
    {Page::kIdFATType, 46, 20, 58, 12, 0, 0, kFont8},
    {Page::kIdClusterSizeLabel, 108, 22, 44, 8, 0, 0, kFont8},
    {Page::kIdClusterSize, 152, 20, 59, 12, 0, 0, kFont8},
    {Page::kIdLowLevel, 2, 34, 209, 9, 0, 0, kFont7},
    {Page::kIdBackupFAT, 2, 43, 209, 9, 0, 0, kFont7},
    {Page::kIdQuick, 2, 52, 209, 9, 0, 0, kFont7},
    {Page::kIdSurface, 2, 61, 209, 9, 0, 0, kFont7},
    {Page::kIdVolumeSizeCheck, 2, 73, 58, 10, 0, 0, kFont8},
    {Page::kIdVolumeSize, 60, 72, 44, 12, 0, 0, kFont8},
    {Page::kIdSizeText, 106, 74, 105, 8, 0, 0, kFont7},
    {Page::kIdRootEntriesCheck, 2, 86, 58, 10, 0, 0, kFont8},
    {Page::kIdRootEntries, 60, 85, 44, 12, 0, 0, kFont8},
    {Page::kIdFormat, 108, 85, 103, 13, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
// The square screen has no room for the list labels.
const PlacementRecord kSquareTable[] = {
    {Page::kIdFATTypeLabel, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdFATType, 2, 20, 56, 12, 0, 0, kFont8},
    {Page::kIdClusterSizeLabel, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdClusterSize, 60, 20, 98, 12, 0, 0, kFont8},
    {Page::kIdLowLevel, 2, 33, 156, 9, 0, 0, kFont7},
    {Page::kIdBackupFAT, 2, 42, 156, 9, 0, 0, kFont7},
    {Page::kIdQuick, 2, 51, 156, 9, 0, 0, kFont7},
    {Page::kIdSurface, 2, 60, 156, 9, 0, 0, kFont7},
    {Page::kIdVolumeSizeCheck, 2, 71, 58, 10, 0, 0, kFont8},
    {Page::kIdVolumeSize, 60, 70, 38, 12, 0, 0, kFont8},
    {Page::kIdSizeText, 100, 72, 58, 8, 0, 0, kFont7},
    {Page::kIdRootEntriesCheck, 2, 83, 58, 10, 0, 0, kFont8},
    {Page::kIdRootEntries, 60, 82, 38, 12, 0, 0, kFont8},
    {Page::kIdFormat, 100, 82, 58, 16, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};

// An empty field gives 0, and so does a number above 32 bits: toUInt reports failure as 0, so
// "9999999999" reads as 0 and not as a cut-off value.
uint32_t FieldNumber(const QLineEdit* pField) { return pField->text().toUInt(); }

}  // namespace

// Enters a control in both places that find it by number: the page's own map, which Control()
// searches, and the frame. It hands back the typed pointer so that creation and binding fit in one
// statement. The control belongs to its Qt parent; the map only refers to it.
template <typename T>
T* CDlg_Format::AddControl(uint32_t nID, T* pControl) {
  m_controls[nID] = pControl;
  Frame().BindControl(nID, pControl);
  return pControl;
}

// The controls must exist before the signals are connected, and FillFromVolume comes last because
// it writes to nearly all of them. For an unsupported volume it shows its message box from here,
// while the page is still being constructed.
CDlg_Format::CDlg_Format(const std::string& volumeName, QWidget* pParent)
    : CWizardPage(pParent), m_strVolume(volumeName) {
  SetHeader(LoadQText(kStrFormatTitle), FormatPageText(kStrFormatSubtitle, m_strVolume),
            DrawUiIcon(UiIcon::kFormat, Scaled(kHeaderIconSize)), kSeparatorButtons);
  AddControl(kIdFATTypeLabel, new QLabel(LoadQText(kStrFormatFATType), this));
  m_pFATType = AddControl(kIdFATType, new QComboBox(this));
  AddControl(kIdClusterSizeLabel, new QLabel(LoadQText(kStrFormatClusterSize), this));
  m_pClusterSize = AddControl(kIdClusterSize, new QComboBox(this));
  m_pLowLevel = AddCheckBox(kIdLowLevel, kStrFormatLowLevel, false);
  m_pBackupFAT = AddCheckBox(kIdBackupFAT, kStrFormatBackupFAT, false);
  m_pQuick = AddCheckBox(kIdQuick, kStrFormatQuick, true);
  m_pSurface = AddCheckBox(kIdSurface, kStrFormatSurface, false);
  m_pVolumeSizeCheck = AddCheckBox(kIdVolumeSizeCheck, kStrFormatVolumeSize, false);
  m_pVolumeSize = AddNumberField(kIdVolumeSize);
  m_pSizeText = AddControl(kIdSizeText, new QLabel(LoadQText(kStrFormatSectors), this));
  m_pRootEntriesCheck = AddCheckBox(kIdRootEntriesCheck, kStrFormatRootEntries, false);
  m_pRootEntries = AddNumberField(kIdRootEntries);
  m_pFormat = AddControl(kIdFormat, new CFlatButton(this));
  m_pFormat->setText(FormatPageText(kStrFormatButton, m_strVolume));
  auto* cancel = AddControl(kIdCancel, new CFlatButton(this));
  auto* back = AddControl(kIdBack, new CFlatButton(this));
  m_pNext = AddControl(kIdNext, new CFlatButton(this));
  // Next stays closed until ReportSuccess opens it, so the page cannot be left forwards by this
  // button without a format.
  m_pNext->setEnabled(false);

  connect(m_pFormat, &QPushButton::clicked, this, &CDlg_Format::OnFormat);
  connect(cancel, &QPushButton::clicked, this, &CWizardPage::EndCancel);
  connect(back, &QPushButton::clicked, this, &CWizardPage::EndBack);
  connect(m_pNext, &QPushButton::clicked, this, &CWizardPage::EndNext);
  // The clicked signal answers the user only, not setChecked, so code that changes these boxes has
  // to call UpdateControls itself.
  connect(m_pVolumeSizeCheck, &QCheckBox::clicked, this, &CDlg_Format::UpdateControls);
  connect(m_pRootEntriesCheck, &QCheckBox::clicked, this, &CDlg_Format::UpdateControls);
  connect(m_pVolumeSize, &QLineEdit::textChanged, this, &CDlg_Format::UpdateControls);

  SetPlacementTables(kPortraitTable, kLandscapeTable, kSquareTable);
  FillFromVolume();
}

QCheckBox* CDlg_Format::AddCheckBox(uint32_t nID, uint32_t nTextID, bool bChecked) {
  auto* pBox = AddControl(nID, new QCheckBox(LoadQText(nTextID), this));
  pBox->setChecked(bChecked);
  return pBox;
}

QLineEdit* CDlg_Format::AddNumberField(uint32_t nID) {
  auto* pField = AddControl(nID, new QLineEdit(this));
  // The field is the validator's parent and deletes it along with itself.
  pField->setValidator(new QRegularExpressionValidator(QRegularExpression(kDigitsOnly), pField));
  // Sends the field's focus events through eventFilter, which opens the input panel.
  pField->installEventFilter(this);
  return pField;
}

// A lookup with find adds no entry for an unknown number, as the map's index operator would.
QWidget* CDlg_Format::Control(uint32_t nID) const {
  const auto it = m_controls.find(nID);
  return it == m_controls.end() ? nullptr : it->second;
}

// Numbers are typed with the input panel, which comes up with the focus.
bool CDlg_Format::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::FocusIn) QGuiApplication::inputMethod()->show();
  // The event is passed on and not swallowed, so the field still gets its focus.
  return CWizardPage::eventFilter(pWatched, pEvent);
}

// Loads the page from the volume table, first in the constructor and again after a successful
// format. The lists are cleared before any check, so each early return leaves them empty. An early
// return also keeps the sector size and the snapshot of the previous successful load.
void CDlg_Format::FillFromVolume() {
  const FATINFO* pFI = CFSUtil::FindVolumeByFolder(m_strVolume);
  m_pFATType->clear();
  m_pClusterSize->clear();
  if (!pFI) {
    DisableVolumeControls();
    return;
  }
  const DSKINFO* pDI = CDsk::GetCardDI(pFI->nRawIndex);
  // Without a sector size there is no cluster size to offer either.
  if (!pDI || pFI->dwBytesPerSector == 0) {
    CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrFormatUnsupported, m_strVolume),
                             LoadQText(kStrFormatUnsupportedTitle), LoadQText(kStrFormatUnsupportedHeader),
                             kUnsupportedRememberID, this);
    DisableVolumeControls();
    return;
  }
  // The low-level format addresses the card by this device name, while the logical one uses the
  // volume name.
  m_strDevice = pDI->strDevice;
  const std::string fatTypeName = LoadPageText(kStrFATTypeName);
  for (const int nType : kFATTypes) m_pFATType->addItem(QString::fromStdString(FormatText(fatTypeName, nType)), nType);
  const uint32_t dwSectorSize = pFI->dwBytesPerSector;
  // Doubling from 1 to 128 gives eight choices, each a power of two.
  for (uint32_t n = kMinSectorsPerCluster; n <= kMaxSectorsPerCluster; n *= 2) {
    const bool bOne = n == 1;
    // A single sector is shown in bytes, since 512 / 1024 would come out as 0K. From two sectors
    // on whole kilobytes are shown: with 512-byte sectors, 2 gives 1K and 128 gives 64K.
    const uint32_t dwShown = bOne ? dwSectorSize : n * dwSectorSize / kKilobyte;
    m_pClusterSize->addItem(QString::fromStdString(FormatText(kClusterItemFormat, n,
                                                              LoadPageText(bOne ? kStrFormatSector : kStrFormatSectors),
                                                              dwShown, bOne ? kBytesUnit : kKilobytesUnit)),
                            n);
  }
  // The table holds the cluster size in bytes, the items hold sectors: 4096 / 512 = 8 selects the
  // item with data 8. A value not in the list makes findData return -1, which leaves nothing
  // selected, and ReadControls then fails.
  m_pClusterSize->setCurrentIndex(m_pClusterSize->findData(pFI->dwClusterSize / dwSectorSize));
  // The cast gives the value the same type as the item data, which was stored as int.
  m_pFATType->setCurrentIndex(m_pFATType->findData(static_cast<int>(pFI->dwFATType)));
  m_pBackupFAT->setChecked(pFI->dwNumFATs != 1);
  // A changed text fires textChanged and so runs UpdateControls at once, on the first load while
  // m_dwBytesPerSector is still 0. The call at the end of this method computes the size again with
  // the right sector size.
  m_pVolumeSize->setText(QString::number(pFI->dwTotalSectors));
  m_pRootEntries->setText(QString::number(pFI->dwRootEntries));
  m_dwTotalSectors = pFI->dwTotalSectors;
  m_dwBytesPerSector = dwSectorSize;
  // Taken at each successful load, so after a format it describes the new file system, which the
  // report compares with the state before.
  m_snapshot = CFormatReport::TakeSnapshot(pFI);
  UpdateControls();
}

// Turns off the format button and the value controls for a volume that cannot be formatted here.
// No method of the page enables the format button again.
void CDlg_Format::DisableVolumeControls() {
  for (QWidget* pControl : std::initializer_list<QWidget*>{m_pFormat, m_pFATType, m_pClusterSize, m_pRootEntries,
                                                           m_pSizeText, m_pVolumeSize})
    pControl->setEnabled(false);
}

// Brings the dependent fields in line with their check boxes and recomputes the size shown beside
// the sector count. It runs for each tap on either box and each change of the sector field.
void CDlg_Format::UpdateControls() {
  m_pRootEntries->setEnabled(m_pRootEntriesCheck->isChecked());
  const bool bVolumeSize = m_pVolumeSizeCheck->isChecked();
  m_pVolumeSize->setEnabled(bVolumeSize);
  m_pSizeText->setEnabled(bVolumeSize);
  // The product is taken in 64 bits because it can pass the 32-bit limit: 16777216 sectors of 512
  // bytes are 8589934592 bytes.
  const uint64_t qwBytes = uint64_t{FieldNumber(m_pVolumeSize)} * m_dwBytesPerSector;
  m_pSizeText->setText(FormatPageText(kStrFormatSectorsSize, FormatSize(qwBytes, false, true)));
}

// Returns false, with the options untouched, when either list has no selection or no real choice.
// That covers a volume FillFromVolume could not load, even if OnFormat is called without the
// button.
bool CDlg_Format::ReadControls(FORMATOPTIONS* pOptions) const {
  const int nFATItem = m_pFATType->currentIndex();
  const int nClusterItem = m_pClusterSize->currentIndex();
  if (nFATItem < 0 || nClusterItem < 0 || m_pFATType->count() <= 1 || m_pClusterSize->count() <= 1) return false;
  pOptions->dwFATType = m_pFATType->itemData(nFATItem).toUInt();
  pOptions->dwSectorsPerCluster = m_pClusterSize->itemData(nClusterItem).toUInt();
  pOptions->bQuick = m_pQuick->isChecked();
  pOptions->bBackupFAT = m_pBackupFAT->isChecked();
  pOptions->bWholeDisk = m_pSurface->isChecked();
  // The two numbers are set only when their box is checked; otherwise the options keep the values
  // they were constructed with, and the text in the disabled field is ignored.
  if (m_pRootEntriesCheck->isChecked()) pOptions->rootEntries = FieldNumber(m_pRootEntries);
  if (m_pVolumeSizeCheck->isChecked()) pOptions->volumeSize = FieldNumber(m_pVolumeSize);
  return true;
}

// Asks first, then reads the controls, so nothing is touched before a yes. The optional low-level
// pass runs before the logical format, and only the logical result decides which outcome is
// reported.
void CDlg_Format::OnFormat() {
  const int nAnswer =
      CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrFormatConfirm, m_strVolume),
                               LoadQText(kStrFormatConfirmTitle), LoadQText(kStrFormatConfirmHeader), 0, this);
  if (nAnswer != kBoxResultYes) return;
  // Paints the page at once where the question box covered it, without waiting for the event loop,
  // which the formatting below may hold up.
  repaint();
  FORMATOPTIONS options;
  if (!ReadControls(&options)) return;
  // Stored in a member because the driver asks for it after the page has ended.
  m_bLowLevelRequested = m_pLowLevel->isChecked();
  // The logical format follows whatever the low-level one gave.
  if (m_bLowLevelRequested)
    m_bLowLevelResult = RunInWaitWindow(kStrFormatWaitLowLevel, [this] { return CDsk::FormatMedia(m_strDevice); });
  uint32_t dwError = 0;
  const bool bFormatted = RunInWaitWindow(kStrFormatWaitLogical, [&] {
    const bool bDone = CFormatRequest::Run(m_strVolume, options, m_dwBytesPerSector);
    // The error code is fetched right after the request, inside the wait window's scope. Closing
    // that window or opening a message box could replace it before ReportFailure shows it.
    dwError = platform::LastErrorCode();
    return bDone;
  });
  if (bFormatted) {
    ReportSuccess();
  } else {
    ReportFailure(dwError);
  }
  repaint();
}

// Calls the request directly, so this method returns only when the work is done. The window is
// closed before the return, and so is gone when the outcome's message box opens.
bool CDlg_Format::RunInWaitWindow(uint32_t nDetailsID, const std::function<bool()>& format) {
  CWaitWindow wait(this);
  wait.SetTexts(FormatPageText(kStrFormatWaitTitle, m_strVolume), LoadQText(nDetailsID));
  wait.Show();
  const bool bResult = format();
  wait.Close();
  return bResult;
}

// Takes the code captured by OnFormat instead of asking for the last error here, where it may have
// changed.
void CDlg_Format::ReportFailure(uint32_t dwError) {
  CMessageBoxService::Show(kBoxWarning,
                           FormatPageText(kStrFormatFailed, m_strVolume, platform::ErrorCodeText(dwError)),
                           LoadQText(kStrFormatFailedTitle), LoadQText(kStrFormatFailedHeader), 0, this);
}

void CDlg_Format::ReportSuccess() {
  m_bFormatted = true;
  CMessageBoxService::Show(kBoxSuccess, FormatPageText(kStrFormatDone, m_strVolume), LoadQText(kStrFormatDoneTitle),
                           LoadQText(kStrFormatDoneHeader), 0, this);
  // Reads the volume again, since the format may have changed its type, cluster size and counts.
  // Values the user had set are replaced by those now found.
  FillFromVolume();
  m_pNext->setEnabled(true);
}
