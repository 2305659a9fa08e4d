#include "ui/modules/cleanup/CDlg_FSCollect_Advanced.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>

#include "platform/Clock.h"
#include "resources/StringIds.h"
#include "tools/cleanup/FSCollect.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/LocalDateTime.h"

namespace {

using Page = CDlg_FSCollect_Advanced;

// Each table ends with an empty record, which has to stay last. Portrait puts the four limit rows
// 14 units apart, with the fields at 46, 60, 74 and 88.
const PlacementRecord kPortrait[] = {
    {Page::kIdSkipRAM, 2, 22, 156, 10, 0, 0, kFont8},
    {Page::kIdSkipCards, 2, 33, 156, 10, 0, 0, kFont8},
    {Page::kIdMinSizeBox, 2, 47, 62, 10, 0, 0, kFont8},
    {Page::kIdMinSize, 64, 46, 66, 12, 0, 0, kFont8},
    {Page::kIdMinSizeUnit, 132, 48, 26, 8, 0, 0, kFont8},
    {Page::kIdMaxSizeBox, 2, 61, 62, 10, 0, 0, kFont8},
    {Page::kIdMaxSize, 64, 60, 66, 12, 0, 0, kFont8},
    {Page::kIdMaxSizeUnit, 132, 62, 26, 8, 0, 0, kFont8},
    {Page::kIdBeforeBox, 2, 75, 62, 10, 0, 0, kFont8},
    {Page::kIdBefore, 64, 74, 94, 12, 0, 0, kFont8},
    {Page::kIdAfterBox, 2, 89, 62, 10, 0, 0, kFont8},
    {Page::kIdAfter, 64, 88, 94, 12, 0, 0, kFont8},
    {},
};
// The two skip boxes share one row here, which saves the height of a row on the lower screen.
const PlacementRecord kLandscape[] = {
    {Page::kIdSkipRAM, 2, 21, 104, 10, 0, 0, kFont8},
    {Page::kIdSkipCards, 108, 21, 103, 10, 0, 0, kFont8},
    {Page::kIdMinSizeBox, 2, 35, 62, 10, 0, 0, kFont8},
    {Page::kIdMinSize, 64, 34, 110, 12, 0, 0, kFont8},
    {Page::kIdMinSizeUnit, 176, 36, 35, 8, 0, 0, kFont8},
    {Page::kIdMaxSizeBox, 2, 49, 62, 10, 0, 0, kFont8},
    {Page::kIdMaxSize, 64, 48, 110, 12, 0, 0, kFont8},
    {Page::kIdMaxSizeUnit, 176, 50, 35, 8, 0, 0, kFont8},
    {Page::kIdBeforeBox, 2, 63, 62, 10, 0, 0, kFont8},
    {Page::kIdBefore, 64, 62, 147, 12, 0, 0, kFont8},
    {Page::kIdAfterBox, 2, 77, 62, 10, 0, 0, kFont8},
    {Page::kIdAfter, 64, 76, 147, 12, 0, 0, kFont8},
    {},
};
// The limit rows are 13 units apart instead of 14, with the fields at 42, 55, 68 and 81.
const PlacementRecord kSquare[] = {
    {Page::kIdSkipRAM, 2, 21, 156, 10, 0, 0, kFont8},
    {Page::kIdSkipCards, 2, 31, 156, 10, 0, 0, kFont8},
    {Page::kIdMinSizeBox, 2, 43, 62, 10, 0, 0, kFont8},
    {Page::kIdMinSize, 64, 42, 66, 12, 0, 0, kFont8},
    {Page::kIdMinSizeUnit, 132, 44, 26, 8, 0, 0, kFont8},
    {Page::kIdMaxSizeBox, 2, 56, 62, 10, 0, 0, kFont8},
    {Page::kIdMaxSize, 64, 55, 66, 12, 0, 0, kFont8},
    {Page::kIdMaxSizeUnit, 132, 57, 26, 8, 0, 0, kFont8},
    {Page::kIdBeforeBox, 2, 69, 62, 10, 0, 0, kFont8},
    {Page::kIdBefore, 64, 68, 94, 12, 0, 0, kFont8},
    {Page::kIdAfterBox, 2, 82, 62, 10, 0, 0, kFont8},
    {Page::kIdAfter, 64, 81, 94, 12, 0, 0, kFont8},
    {},
};

// The date a file time stands for, taken as it is (no time zone), or now
// for a time never set.
QDateTime DateOf(platform::FileTime time) {
  platform::SystemTime st;
  // A time that cannot be converted is also shown as now, so the date field always gets a valid
  // value.
  if (time == 0 || !platform::Clock::FileTimeToSystemTime(time, &st)) return QDateTime::currentDateTime();
  // Parts of a second are dropped, so a date that is filled in and stored again can come back
  // slightly earlier.
  return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond));
}

platform::FileTime FileTimeOf(const QDateTime& date) {
  platform::SystemTime st;
  st.wYear = static_cast<uint16_t>(date.date().year());
  st.wMonth = static_cast<uint16_t>(date.date().month());
  st.wDay = static_cast<uint16_t>(date.date().day());
  st.wDayOfWeek = static_cast<uint16_t>(date.date().dayOfWeek() % 7);
  st.wHour = static_cast<uint16_t>(date.time().hour());
  st.wMinute = static_cast<uint16_t>(date.time().minute());
  st.wSecond = static_cast<uint16_t>(date.time().second());
  // A date field gives none the clock refuses; 0 would stand for one.
  platform::FileTime time = 0;
  return platform::Clock::SystemTimeToFileTime(st, &time) ? time : 0;
}

// Each box with the flag it stands for.
struct BoxFlag {
  uint32_t nBox;
  uint32_t dwFlag;
};
// Store builds the flags from this table and the constructor connects the boxes through it, so a
// new box needs an entry here as well as a line in Fill.
const BoxFlag kBoxFlags[] = {
    {Page::kIdSkipRAM, CFSCollect::kSkipRAM},          {Page::kIdSkipCards, CFSCollect::kSkipStorageCards},
    {Page::kIdMinSizeBox, CFSCollect::kMinSize},       {Page::kIdMaxSizeBox, CFSCollect::kMaxSize},
    {Page::kIdBeforeBox, CFSCollect::kAccessedBefore}, {Page::kIdAfterBox, CFSCollect::kAccessedAfter},
};

QString SizeText(uint32_t dwFlags, uint32_t dwFlag, uint64_t size) {
  // A limit that is switched off shows an empty field, not the number the collector still holds.
  return dwFlags & dwFlag ? QString::number(size) : QString();
}

}  // namespace

CDlg_FSCollect_Advanced::CDlg_FSCollect_Advanced(CFSCollect* pFSCollect, QWidget* pParent)
    : CDlg_FSCollect_Rules(pFSCollect, kStrRuleSetTitleAdvanced, kStrAdvancedSubtitle, pParent) {
  AddCheckBox(kIdSkipRAM, kStrSkipRAM);
  AddCheckBox(kIdSkipCards, kStrSkipCards);
  AddCheckBox(kIdMinSizeBox, kStrMinSize);
  m_pMinSize = AddTextField(kIdMinSize);
  AddLabel(kIdMinSizeUnit, kStrCleanupBytesUnit);
  AddCheckBox(kIdMaxSizeBox, kStrMaxSize);
  m_pMaxSize = AddTextField(kIdMaxSize);
  AddLabel(kIdMaxSizeUnit, kStrCleanupBytesUnit);
  AddCheckBox(kIdBeforeBox, kStrAccessedBefore);
  m_pBefore = AddControl(kIdBefore, new QDateTimeEdit(this));
  AddCheckBox(kIdAfterBox, kStrAccessedAfter);
  m_pAfter = AddControl(kIdAfter, new QDateTimeEdit(this));
  for (QDateTimeEdit* pDate : {m_pBefore, m_pAfter}) {
    pDate->setCalendarPopup(true);
    pDate->setDisplayFormat(DateTimeFieldFormat());
  }
  SetPageTables(kPortrait, kLandscape, kSquare);

  for (QPushButton* pButton : {m_buttons.pBack, m_buttons.pNext})
    disconnect(pButton, &QPushButton::clicked, this, nullptr);
  connect(m_buttons.pBack, &QPushButton::clicked, this, [this] {
    // Back is never refused: a size that does not parse leaves the rule
    // set as it was, and only Next insists on it.
    (void)Store();
    EndBack();
  });
  connect(m_buttons.pNext, &QPushButton::clicked, this, [this] {
    if (Store()) EndNext();
  });
  if (m_pFSCollect) Fill();
  for (const BoxFlag& box : kBoxFlags) connect(Box(box.nBox), &QCheckBox::toggled, this, &Page::UpdateControls);
  for (QLineEdit* pField : {m_pMinSize, m_pMaxSize}) connect(pField, &QLineEdit::textChanged, this, &Page::UpdateControls);
  UpdateControls();
}

// Gives nullptr for an identifier that is no check box. Callers use the result unchecked, so they
// may pass only boxes the constructor has added.
QCheckBox* CDlg_FSCollect_Advanced::Box(uint32_t nID) const { return qobject_cast<QCheckBox*>(Control(nID)); }

// The whole text must be one unsigned decimal number, apart from spaces around it: " 4096 " gives
// 4096, while "12k", "-5", an empty text and a number beyond 64 bits fail. After "12k" *pSize
// already holds 12, so callers must go by the result and not by the value.
bool CDlg_FSCollect_Advanced::ParseSize(const QString& text, uint64_t* pSize) {
  const std::string digits = text.trimmed().toStdString();
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, *pSize);
  return !digits.empty() && ec == std::errc() && ptr == end;
}

void CDlg_FSCollect_Advanced::Fill() {
  const uint32_t dwFlags = m_pFSCollect->GetFlags();
  Box(kIdSkipRAM)->setChecked(dwFlags & CFSCollect::kSkipRAM);
  Box(kIdSkipCards)->setChecked(dwFlags & CFSCollect::kSkipStorageCards);
  Box(kIdMinSizeBox)->setChecked(dwFlags & CFSCollect::kMinSize);
  Box(kIdMaxSizeBox)->setChecked(dwFlags & CFSCollect::kMaxSize);
  Box(kIdBeforeBox)->setChecked(dwFlags & CFSCollect::kAccessedBefore);
  Box(kIdAfterBox)->setChecked(dwFlags & CFSCollect::kAccessedAfter);
  m_pMinSize->setText(SizeText(dwFlags, CFSCollect::kMinSize, m_pFSCollect->GetMinSize()));
  m_pMaxSize->setText(SizeText(dwFlags, CFSCollect::kMaxSize, m_pFSCollect->GetMaxSize()));
  m_pBefore->setDateTime(DateOf(m_pFSCollect->GetAccessedBefore()));
  m_pAfter->setDateTime(DateOf(m_pFSCollect->GetAccessedAfter()));
}

// With both skip boxes ticked every entry would be skipped; a ticked size
// must be a number.
void CDlg_FSCollect_Advanced::UpdateControls() {
  // The fields are enabled first because the check of the sizes below reads their enabled state.
  m_pMinSize->setEnabled(Box(kIdMinSizeBox)->isChecked());
  m_pMaxSize->setEnabled(Box(kIdMaxSizeBox)->isChecked());
  m_pBefore->setEnabled(Box(kIdBeforeBox)->isChecked());
  m_pAfter->setEnabled(Box(kIdAfterBox)->isChecked());
  uint64_t size = 0;
  // A field whose box is not ticked is left out of the check, so leftover text in it does not hold
  // Next back. The parsed number itself is not used here.
  const bool bSizesValid = (!m_pMinSize->isEnabled() || ParseSize(m_pMinSize->text(), &size)) &&
                           (!m_pMaxSize->isEnabled() || ParseSize(m_pMaxSize->text(), &size));
  const bool bSkipsAll = Box(kIdSkipRAM)->isChecked() && Box(kIdSkipCards)->isChecked();
  m_buttons.pNext->setEnabled(m_pFSCollect && bSizesValid && !bSkipsAll);
}

// Nothing is stored while a ticked size is no number (Next is closed then).
bool CDlg_FSCollect_Advanced::Store() {
  if (!m_pFSCollect) return false;
  uint64_t minSize = 0;
  uint64_t maxSize = 0;
  const bool bMin = Box(kIdMinSizeBox)->isChecked();
  const bool bMax = Box(kIdMaxSizeBox)->isChecked();
  // Both sizes are checked before the first setter runs, so a refusal leaves the collector
  // completely unchanged.
  if ((bMin && !ParseSize(m_pMinSize->text(), &minSize)) || (bMax && !ParseSize(m_pMaxSize->text(), &maxSize)))
    return false;
  // Only the bits this page may own are cleared; bits outside kAllFlags pass through untouched.
  // The ticked boxes then put theirs back.
  uint32_t dwFlags = m_pFSCollect->GetFlags() & ~CFSCollect::kAllFlags;
  for (const BoxFlag& box : kBoxFlags)
    if (Box(box.nBox)->isChecked()) dwFlags |= box.dwFlag;
  m_pFSCollect->SetFlags(dwFlags);
  // A limit that is not ticked keeps its old value in the collector, where only the cleared flag
  // marks it as off. The same holds for the dates below.
  if (bMin) m_pFSCollect->SetMinSize(minSize);
  if (bMax) m_pFSCollect->SetMaxSize(maxSize);
  if (Box(kIdBeforeBox)->isChecked()) m_pFSCollect->SetAccessedBefore(FileTimeOf(m_pBefore->dateTime()));
  if (Box(kIdAfterBox)->isChecked()) m_pFSCollect->SetAccessedAfter(FileTimeOf(m_pAfter->dateTime()));
  return true;
}

