/*
 * Shows the device's folders, and files if asked, as a tree that is read one level at a time. A
 * folder with something to list first gets an empty placeholder child; FillItem replaces it with
 * the real entries when the folder is opened or SelectPath passes through, and closing the folder
 * discards them. Each entry has an FSTreeItem record, owned by m_items and reached through the
 * item's data. ListFolder and EnumItemFS work on m_pCurrentItem, so it must be set before they
 * run. SelectPath fails until FillRoot has made the root.
 */
#include "picker/CFSTreeCtrl.h"

#include <QGuiApplication>

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "picker/CFSImageLists.h"
#include "picker/FSInitParams.h"
#include "picker/IParentNotify.h"
#include "picker/RegistryText.h"
#include "picker/StockImages.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

constexpr int kRecordRole = Qt::UserRole;
constexpr char kRootPath[] = "\\";
constexpr std::string_view kAllEntries = "*.*";
constexpr std::string_view kIdentKey = "Ident";
constexpr std::string_view kIdentName = "Name";
constexpr std::string_view kDefaultDeviceName = "My Device";
constexpr char kSeparator = '\\';

// An attribute and the flag that lets entries with it be listed.
struct AttributeGate {
  uint32_t dwAttribute;
  uint32_t dwListFlag;
};
constexpr AttributeGate kAttributeGates[] = {
    {platform::kAttrSystem, kFSListSystem},
    {platform::kAttrHidden, kFSListHidden},
    {platform::kAttrInRom, kFSListRom},
    {platform::kAttrReadOnly, kFSListReadOnly},
};

// A backslash is added only when it is missing: "\" and "Temp" give "\Temp", and "\Temp" and "*.*"
// give "\Temp\*.*".
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != kSeparator) path += kSeparator;
  path += name;
  return path;
}

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A file's name without its extension, unless nothing but the extension
// would be left.
QString FileText(const std::string& name, uint32_t dwFlags) {
  // "notes.txt" is shown as "notes" and "a.tar.gz" as "a.tar", while ".config" stays whole.
  const size_t dot = name.find_last_of('.');
  if ((dwFlags & kFSKeepExtensions) || dot == std::string::npos || dot == 0) return ToQString(name);
  return ToQString(std::string_view(name).substr(0, dot));
}

// Shows the wait cursor while it lives; nested guards restore the cursor
// that was shown before the outermost one.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool IsBelow(const QTreeWidgetItem* pItem, const QTreeWidgetItem* pAncestor) {
  for (const QTreeWidgetItem* p = pItem ? pItem->parent() : nullptr; p; p = p->parent()) {
    if (p == pAncestor) return true;
  }
  return false;
}

}  // namespace

CFSTreeCtrl::CFSTreeCtrl(IParentNotify* pNotify, const uint32_t* pInitParams, QWidget* pParent)
    : QTreeWidget(pParent), m_pNotify(pNotify), m_pInitParams(pInitParams) {
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // ItemIcon later picks the image list by this icon size and not by the flags, so the pictures
  // match the size of the rows.
  const int nImageSize = (Flags() & kFSSmallIcons) ? CFSImageLists::kSmallSize : CFSImageLists::kLargeSize;
  setIconSize(QSize(nImageSize, nImageSize));
  connect(this, &QTreeWidget::itemExpanded, this, &CFSTreeCtrl::OnItemExpanded);
  connect(this, &QTreeWidget::itemCollapsed, this, &CFSTreeCtrl::OnItemCollapsed);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* pCurrent, QTreeWidgetItem*) { OnCurrentItemChanged(pCurrent); });
}

CFSTreeCtrl::~CFSTreeCtrl() {
  // Removing the items must not report a selection to a box that is going.
  blockSignals(true);
  clear();
}

void CFSTreeCtrl::FillRoot() {
  auto record = std::make_unique<FSTreeItem>();
  const std::string deviceName = GetDeviceName();
  record->nKind = FSTreeItem::kFolder;
  record->nImage = kImageDevice;
  record->nSelectedImage = kImageDeviceOpen;
  record->strText = ToQString(deviceName);
  // Marked as filled beforehand, because expandItem below leads through OnItemExpanded to
  // FillItem, which would otherwise list the root a second time.
  record->bFilled = true;
  record->strPath = std::string(kRootPath);
  record->strName = deviceName;
  m_pRootItem = InsertItem(nullptr, std::move(record));
  m_pCurrentItem = m_pRootItem;
  setUpdatesEnabled(false);
  ListFolder();
  setUpdatesEnabled(true);
  expandItem(m_pRootItem);
  setCurrentItem(m_pRootItem);
}

// Walks down from the root one name at a time. For "\Temp\Old\" the last backslash is cut, the
// empty part before the first one is skipped, and Temp and Old are then looked up in turn. An
// empty path selects the root. When a name is not found the answer is false, and the folders
// opened on the way stay open.
bool CFSTreeCtrl::SelectPath(std::string_view path) {
  if (!m_pRootItem) return false;
  if (path == kRootPath) {
    setCurrentItem(m_pRootItem);
    return true;
  }
  if (!path.empty() && path.back() == kSeparator) path.remove_suffix(1);
  QTreeWidgetItem* pItem = m_pRootItem;
  while (!path.empty()) {
    const size_t end = std::min(path.find(kSeparator), path.size());
    const std::string_view component = path.substr(0, end);
    path.remove_prefix(std::min(end + 1, path.size()));
    if (component.empty()) continue;
    // The children must exist before they can be searched, so the folder is filled first. The
    // expansion then finds it filled and does not list it again.
    FillItem(pItem);
    expandItem(pItem);
    pItem = FindChildFolder(pItem, component);
    if (!pItem) return false;
  }
  FillItem(pItem);
  expandItem(pItem);
  setCurrentItem(pItem);
  scrollToItem(pItem);
  return true;
}

bool CFSTreeCtrl::EnumItemFS(const platform::FindData& data, const std::string& folder) {
  const uint32_t dwFlags = Flags();
  if (!PassesFilter(data.dwFileAttributes, dwFlags)) return true;
  CFSImageLists& lists = CFSImageLists::Get();
  auto record = std::make_unique<FSTreeItem>();
  record->strName = data.strFileName;
  const bool bFolder = data.dwFileAttributes & platform::kAttrDirectory;
  if (bFolder) {
    record->nKind = FSTreeItem::kFolder;
    record->strText = ToQString(data.strFileName);
    record->strPath = JoinPath(folder, data.strFileName);
    std::tie(record->nImage, record->nSelectedImage) = lists.GetFolderImages(record->strPath, dwFlags);
  } else {
    record->nKind = FSTreeItem::kFile;
    record->strText = FileText(data.strFileName, dwFlags);
    // A file's record keeps the path of the folder it is in, whereas a folder's record keeps its
    // own full path. OnCurrentItemChanged relies on this when it joins path and name for files
    // only.
    record->strPath = folder;
    record->nImage = record->nSelectedImage = lists.GetFileImage(JoinPath(folder, data.strFileName), dwFlags);
  }
  // This must be worked out before the record is moved into InsertItem. A folder with nothing to
  // list gets no placeholder and so shows no expander.
  const bool bHasChildren = bFolder && HasListedEntries(record->strPath);
  QTreeWidgetItem* pItem = InsertItem(m_pCurrentItem, std::move(record));
  if (bHasChildren) AddPlaceholder(pItem);
  return true;
}

FSTreeItem* CFSTreeCtrl::GetItemData(const QTreeWidgetItem* pItem) const {
  if (!pItem) return nullptr;
  // The record's address is kept as an integer in the item's data. A placeholder has none, so the
  // result is null, and callers tell it from a real entry by that.
  return reinterpret_cast<FSTreeItem*>(pItem->data(0, kRecordRole).value<quintptr>());
}

bool CFSTreeCtrl::PassesFilter(uint32_t dwAttributes, uint32_t dwFlags) {
  if (!(dwAttributes & platform::kAttrDirectory) && !(dwFlags & kFSListFiles)) return false;
  // Folders and files both have to pass these gates, and each gate counts by itself: an entry that
  // is hidden and system needs both flags.
  return std::none_of(std::begin(kAttributeGates), std::end(kAttributeGates), [=](const AttributeGate& gate) {
    return (dwAttributes & gate.dwAttribute) && !(dwFlags & gate.dwListFlag);
  });
}

bool CFSTreeCtrl::SortsBefore(const FSTreeItem& a, const FSTreeItem& b, uint32_t dwFlags) {
  // Folders come before files. The texts are compared as shown, so a hidden extension takes no
  // part in the order.
  if (a.nKind != b.nKind) return a.nKind == FSTreeItem::kFolder;
  const Qt::CaseSensitivity cs = (dwFlags & kFSSortNoCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  return QString::compare(a.strText, b.strText, cs) < 0;
}

std::string CFSTreeCtrl::GetDeviceName() {
  const std::string name = ReadRegistryText(platform::kHKeyLocalMachine, kIdentKey, kIdentName);
  return name.empty() ? std::string(kDefaultDeviceName) : name;
}

// Lists the current item's folder under it.
void CFSTreeCtrl::ListFolder() {
  const std::string folder = GetItemData(m_pCurrentItem)->strPath;
  platform::FindFile find;
  platform::FindData data;
  if (find.First(JoinPath(folder, kAllEntries), &data)) {
    do {
      if (!EnumItemFS(data, folder)) break;
    } while (find.Next(&data));
  }
  SortChildren(m_pCurrentItem);
}

void CFSTreeCtrl::FillItem(QTreeWidgetItem* pItem) {
  FSTreeItem* record = GetItemData(pItem);
  // Placeholders, files and folders already read are left alone, so this may be called again at no
  // cost.
  if (!record || record->nKind != FSTreeItem::kFolder || record->bFilled) return;
  WaitCursor wait;
  setUpdatesEnabled(false);
  // The placeholder goes before the listing, or it would stay among the real entries. A folder
  // without one holds null, which delete ignores.
  delete record->pPlaceholder;
  record->pPlaceholder = nullptr;
  m_pCurrentItem = pItem;
  ListFolder();
  record->bFilled = true;
  setUpdatesEnabled(true);
  viewport()->update();
}

// One scan: whether the folder holds an entry that would be listed.
bool CFSTreeCtrl::HasListedEntries(const std::string& folder) const {
  platform::FindFile find;
  platform::FindData data;
  if (!find.First(JoinPath(folder, kAllEntries), &data)) return false;
  do {
    // The same filter as in EnumItemFS decides, so the placeholder agrees with what opening the
    // folder will list. The first match ends the search.
    if (PassesFilter(data.dwFileAttributes, Flags())) return true;
  } while (find.Next(&data));
  return false;
}

void CFSTreeCtrl::SortChildren(QTreeWidgetItem* pItem) {
  QList<QTreeWidgetItem*> children = pItem->takeChildren();
  const uint32_t dwFlags = Flags();
  // "a.txt" and "a.doc" may both be shown as "a"; the stable sort keeps such entries in the order
  // in which the device listed them.
  std::stable_sort(children.begin(), children.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    const FSTreeItem* ra = GetItemData(a);
    const FSTreeItem* rb = GetItemData(b);
    // An item without a record goes last, and two such items count as equal, which keeps the order
    // consistent as the sort requires.
    if (!ra || !rb) return ra && !rb;
    return SortsBefore(*ra, *rb, dwFlags);
  });
  pItem->addChildren(children);
}

QTreeWidgetItem* CFSTreeCtrl::InsertItem(QTreeWidgetItem* pParent, std::unique_ptr<FSTreeItem> record) {
  QTreeWidgetItem* pItem = pParent ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(this);
  pItem->setText(0, record->strText);
  pItem->setIcon(0, ItemIcon(*record));
  // The address is taken before the record moves into m_items. The record itself stays where it is
  // on the heap when m_items grows, so the stored address holds until the record is dropped.
  pItem->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record.get())));
  m_items.push_back(std::move(record));
  return pItem;
}

void CFSTreeCtrl::AddPlaceholder(QTreeWidgetItem* pItem) {
  GetItemData(pItem)->pPlaceholder = new QTreeWidgetItem(pItem);
}

void CFSTreeCtrl::DeleteChildren(QTreeWidgetItem* pItem) {
  // Records are found through the items, so they are dropped first, while the items still exist.
  // The placeholder is deleted with the other children, hence the null afterwards.
  for (int i = 0; i < pItem->childCount(); ++i) ForgetRecords(pItem->child(i));
  qDeleteAll(pItem->takeChildren());
  GetItemData(pItem)->pPlaceholder = nullptr;
}

// Drops the records of an item and everything below it.
void CFSTreeCtrl::ForgetRecords(const QTreeWidgetItem* pItem) {
  std::unordered_set<const FSTreeItem*> gone;
  std::vector<const QTreeWidgetItem*> pending{pItem};
  while (!pending.empty()) {
    const QTreeWidgetItem* p = pending.back();
    pending.pop_back();
    if (const FSTreeItem* record = GetItemData(p)) gone.insert(record);
    for (int i = 0; i < p->childCount(); ++i) pending.push_back(p->child(i));
  }
  std::erase_if(m_items, [&gone](const std::unique_ptr<FSTreeItem>& record) { return gone.count(record.get()); });
}

QIcon CFSTreeCtrl::ItemIcon(const FSTreeItem& record) const {
  const CFSImageLists& lists = CFSImageLists::Get();
  const bool bSmall = iconSize().width() == CFSImageLists::kSmallSize;
  QIcon icon;
  icon.addPixmap(lists.GetImage(record.nImage, bSmall), QIcon::Normal);
  // The second image follows the selection, so a folder shows its open picture while it is
  // selected, not while it is expanded.
  icon.addPixmap(lists.GetImage(record.nSelectedImage, bSmall), QIcon::Selected);
  return icon;
}

QTreeWidgetItem* CFSTreeCtrl::FindChildFolder(const QTreeWidgetItem* pItem, std::string_view name) const {
  for (int i = 0; i < pItem->childCount(); ++i) {
    const FSTreeItem* record = GetItemData(pItem->child(i));
    if (record && record->nKind == FSTreeItem::kFolder && platform::EqualsNoCase(record->strName, name))
      return pItem->child(i);
  }
  return nullptr;
}

void CFSTreeCtrl::OnItemExpanded(QTreeWidgetItem* pItem) {
  FillItem(pItem);
  if (Flags() & kFSSelectOnToggle) setCurrentItem(pItem);
}

// A closed folder forgets its children and is read again when reopened.
void CFSTreeCtrl::OnItemCollapsed(QTreeWidgetItem* pItem) {
  FSTreeItem* record = GetItemData(pItem);
  if (record && record->nKind == FSTreeItem::kFolder) {
    // The selection moves up to the closed folder, as it does when the
    // stylus closes a folder above the selected item.
    if (IsBelow(currentItem(), pItem)) setCurrentItem(pItem);
    setUpdatesEnabled(false);
    DeleteChildren(pItem);
    // The new placeholder keeps the expander visible. bFilled has to be cleared with it, or
    // reopening the folder would show only that empty child.
    AddPlaceholder(pItem);
    record->bFilled = false;
    setUpdatesEnabled(true);
    viewport()->update();
  }
  if (Flags() & kFSSelectOnToggle) setCurrentItem(pItem);
}

void CFSTreeCtrl::OnCurrentItemChanged(QTreeWidgetItem* pCurrent) {
  if (!pCurrent) return;
  m_pCurrentItem = pCurrent;
  const FSTreeItem* record = GetItemData(pCurrent);
  if (!m_bReportSelections || !record) return;
  // When files are listed only a file counts as a choice, so selecting a folder reports nothing.
  if (Flags() & kFSListFiles) {
    if (record->nKind == FSTreeItem::kFile)
      m_pNotify->FileSelected(ToQString(JoinPath(record->strPath, record->strName)));
  } else if (record->nKind == FSTreeItem::kFolder) {
    m_pNotify->FolderSelected(ToQString(record->strPath));
  }
}
