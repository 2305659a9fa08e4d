/*
 * Turns registry cleanup findings, and what a delete did with them, into display texts and report
 * rows. Rows puts the totals first, then the backup line, then runs three group tables through
 * AddGroup, which picks the items of one kind out of one list. EntryName supplies both the label
 * of a row and the text FindByName compares with, so a change to its format also changes which
 * names are recognised. Nothing is kept between calls: the outcome is read from the deleter, and
 * one that has not run yet gives zero totals and no backup row.
 */
#include "app/SizeText.h"
#include "tools/regclean/CRegCleanupReport.h"

#include "app/FormatText.h"
#include "app/RegHelpers.h"
#include "app/StringTable.h"
#include "platform/DevicePath.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "tools/regclean/CRegCleanup.h"

namespace {

using Row = CRegCleanupReport::Row;

// One group of rows: a heading with the number of items, then one row each.
struct Group {
  uint32_t nHeading;
  // The kind test as a member pointer lets one AddGroup serve keys, values and files. The three
  // tests exclude each other, so an item appears in at most one group of a table.
  bool (REGCLEANUPENTRY::*pIsKind)() const;
};

const Group kFoundGroups[] = {{kStrRowKeysFound, &REGCLEANUPENTRY::IsKey},
                              {kStrRowValuesFound, &REGCLEANUPENTRY::IsValue},
                              {kStrRowFilesFound, &REGCLEANUPENTRY::IsFile}};
const Group kDeletedGroups[] = {{kStrRowKeysDeleted, &REGCLEANUPENTRY::IsKey},
                                {kStrRowValuesDeleted, &REGCLEANUPENTRY::IsValue},
                                {kStrRowFilesDeleted, &REGCLEANUPENTRY::IsFile}};
const Group kFailedGroups[] = {{kStrRowKeysFailed, &REGCLEANUPENTRY::IsKey},
                               {kStrRowValuesFailed, &REGCLEANUPENTRY::IsValue},
                               {kStrRowFilesFailed, &REGCLEANUPENTRY::IsFile}};

Row CountRow(uint32_t nLabel, size_t count, int nStyle) {
  return {nStyle, LoadStringText(nLabel), std::to_string(count)};
}

// One overload for each list type, so that AddGroup can reach the entry in any of them. The
// reference points into the item and lives only as long as that does.
const REGCLEANUPENTRY& EntryOf(const REGCLEANUPENTRY& entry) { return entry; }
const REGCLEANUPENTRY& EntryOf(const CRegCleanupDeleter::DeletedItem& item) { return item.entry; }
const REGCLEANUPENTRY& EntryOf(const CRegCleanupDeleter::FailedItem& item) { return item.entry; }

// value gives each item's value text.
template <typename Item, typename ValueText>
void AddGroup(std::vector<Row>* rows, const Group& group, const std::vector<Item>& items, int nStyle,
              bool bOnlyWhenAny, ValueText value) {
  // Collected first, because the heading above the rows carries their number.
  std::vector<Row> members;
  for (const Item& item : items) {
    const REGCLEANUPENTRY& entry = EntryOf(item);
    if ((entry.*group.pIsKind)())
      members.push_back({CRegCleanupReport::EntryStyle(entry), CRegCleanupReport::EntryName(entry), value(item)});
  }
  // Without bOnlyWhenAny an empty group still gets its heading, with the count 0.
  if (bOnlyWhenAny && members.empty()) return;
  rows->push_back(CountRow(group.nHeading, members.size(), nStyle));
  rows->insert(rows->end(), members.begin(), members.end());
}

}  // namespace

std::string CRegCleanupReport::EntryName(const REGCLEANUPENTRY& entry) {
  // A file has no root key, so its path is returned before hRoot is used.
  if (entry.IsFile()) return entry.strPath;
  const std::string key = RegKeyToText(entry.hRoot, entry.strPath);
  if (entry.bIsValue) return FormatText(LoadStringText(kStrValueText), key, entry.strValueName);
  return FormatText(LoadStringText(kStrKeyText), key);
}

std::string CRegCleanupReport::EntryType(const REGCLEANUPENTRY& entry) {
  if (entry.IsFile()) return LoadStringText(kStrTypeFile);
  return LoadStringText(entry.bIsValue ? kStrTypeValue : kStrTypeKey);
}

int CRegCleanupReport::EntryStyle(const REGCLEANUPENTRY& entry) {
  // The kind is asked first: bIsValue tells keys from values and has no meaning for a file.
  if (entry.IsFile()) return kStyleFile;
  return entry.bIsValue ? kStyleValue : kStyleKey;
}

const REGCLEANUPENTRY* CRegCleanupReport::FindByName(const std::vector<REGCLEANUPENTRY>& entries,
                                                    std::string_view text) {
  using platform::DevicePath;
  const auto canonical = [](std::string_view path) {
    return DevicePath::CanonicalOrEmpty(path, DevicePath::Relative::kFromRoot);
  };
  const std::string file = canonical(text);  // "" names no file
  for (const REGCLEANUPENTRY& entry : entries) {
    // Without the check for an empty name, text that has no canonical form would match a file
    // entry whose own path has none either. Keys and values are compared as printed, brackets
    // included.
    const bool bNamed = entry.IsFile() ? !file.empty() && platform::EqualsNoCase(canonical(entry.strPath), file)
                                       : platform::EqualsNoCase(EntryName(entry), text);
    // The first match wins. The pointer leads into the caller's vector and is valid only until
    // that changes.
    if (bNamed) return &entry;
  }
  return nullptr;
}

// For example, two keys and one file found, both keys deleted and the file failed: 3 totals, 1
// backup row, 3 headings and 3 items found, 3 headings and 2 items deleted, 1 heading and 1 item
// failed, 17 rows in all.
std::vector<Row> CRegCleanupReport::Rows(const std::vector<REGCLEANUPENTRY>& entries,
                                         const CRegCleanupDeleter& deleter) {
  std::vector<Row> rows = {CountRow(kStrRowTotalFound, entries.size(), kStyleInformation),
                           CountRow(kStrRowTotalDeleted, deleter.Deleted().size(), kStyleSuccess),
                           CountRow(kStrRowTotalErrors, deleter.Failed().size(), kStyleError)};
  // The error is asked first, since the path alone does not tell whether the backup was written;
  // the failure row shows both.
  if (!deleter.BackupError().empty()) {
    rows.push_back({kStyleError, LoadStringText(kStrRowBackup),
                    FormatText(LoadStringText(kStrBackupFailed), deleter.BackupFile(), deleter.BackupError())});
  } else if (!deleter.BackupFile().empty()) {
    rows.push_back({kStyleFile, LoadStringText(kStrRowBackup), deleter.BackupFile()});
  }
  for (const Group& group : kFoundGroups)
    AddGroup(&rows, group, entries, kStyleInformation, false, [](const REGCLEANUPENTRY& entry) {
      return CRegCleanup::ReasonText(entry.dwReason, entry.strArgument);
    });
  for (const Group& group : kDeletedGroups)
    AddGroup(&rows, group, deleter.Deleted(), kStyleSuccess, false, [](const CRegCleanupDeleter::DeletedItem& item) {
      // Only files have a size; keys and values leave the column empty.
      return item.entry.IsFile() ? FormatSize(item.qwSize, false, true) : std::string();
    });
  for (const Group& group : kFailedGroups)
    AddGroup(&rows, group, deleter.Failed(), kStyleError, true,
             [](const CRegCleanupDeleter::FailedItem& item) { return item.strError; });
  return rows;
}
