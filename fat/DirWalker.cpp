/*
 * Steps through the directory entries of a FAT volume, finds paths and masks in them, walks folder
 * trees for a callback and rewrites the first cluster stored in an entry. A search lives in a
 * FATFINDDATA: BeginSearch sets it on the root and allocates its buffer, OpenFolder turns it to a
 * folder, and NextShortEntry loads unit after unit (a sector of a fixed root, else a cluster),
 * gathering long-name slots until their short entry. FindNextFATEntry notes the unit and index of
 * a match, and the update methods later find the entry by these. A search that started must end in
 * Fail or FindCloseFAT, which release the buffer. Read failures stay in bReadError, so a walk can
 * tell a partial folder from a finished one.
 */
#include "fat/DirWalker.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "app/AppLog.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/DevicePath.h"
#include "platform/FatLayout.h"
#include "platform/FatShortName.h"
#include "platform/Memory.h"
#include "platform/Text.h"

using namespace platform::fatlayout;

namespace {

// The on-disk form of the name: a dot padded with blanks to the full name field, without a
// separator, so it can be compared byte by byte with an entry.
constexpr char kDotName[] = ".          ";

// The number is stored as two 16-bit halves in separate places: high 0x0001 and low 0x0002 give
// 0x00010002, cluster 65538.
uint32_t EntryCluster(const uint8_t* pEntry) {
  return static_cast<uint32_t>(Get16(pEntry + dir::kClusterHigh)) << 16 | Get16(pEntry + dir::kClusterLow);
}
// Changes the entry in the buffer alone; the caller still has to write the sector that holds it.
void SetEntryCluster(uint8_t* pEntry, uint32_t dwCluster) {
  Put16(pEntry + dir::kClusterLow, dwCluster);
  Put16(pEntry + dir::kClusterHigh, dwCluster >> 16);
}

// The characters of one name field of a long entry: up to its first NUL,
// nothing when it starts with padding. They go to pOut at *pCount.
void AppendNameField(const uint8_t* p, size_t chars, char16_t* pOut, size_t* pCount) {
  if (Get16(p) == dir::kLfnPadding) return;
  for (size_t i = 0; i < chars; ++i) {
    const auto ch = static_cast<char16_t>(Get16(p + 2 * i));
    if (ch == dir::kLfnNameEnd) return;
    pOut[(*pCount)++] = ch;
  }
}

struct DateParts {
  uint16_t wYear, wMonth, wDay;
};
// Bits 9 and up count years from 1980, bits 5 to 8 hold the month, bits 0 to 4 the day: 0x0221
// gives year 1981, month 1, day 1.
DateParts DecodeDate(uint32_t date) {
  return {static_cast<uint16_t>(1980 + (date >> 9)), static_cast<uint16_t>((date >> 5) & 0x0F),
          static_cast<uint16_t>(date & 0x1F)};
}

// The date's warnings name the field ("DIR_CrtDate", ...).
void CheckDate(const DateParts& d, const char* pszField) {
  // A bad value is reported but not corrected; ToFileTime later decides whether the parts make a
  // time. A stored date of 0 decodes to day 0 and month 0 and draws both warnings.
  if (d.wDay < 1 || d.wDay > 31)
    LogWarning("  Warning, %s has an invalid wDay member (%d)!", pszField, d.wDay);
  if (d.wMonth < 1 || d.wMonth > 12)
    LogWarning("  Warning, %s has an invalid wMonth member (%d)!", pszField, d.wMonth);
}

// A null pszTime stands for a field that has a date but no time of day: the time bits are then
// neither decoded nor checked.
platform::SystemTime DecodeDateTime(uint32_t date, uint32_t time, const char* pszDate, const char* pszTime) {
  const DateParts d = DecodeDate(date);
  CheckDate(d, pszDate);
  platform::SystemTime st;
  st.wYear = d.wYear;
  st.wMonth = d.wMonth;
  st.wDay = d.wDay;
  if (pszTime) {
    // Seconds are stored halved in 5 bits: 29 means 58, while 30 and 31 would give 60 and 62 and
    // draw the warning below.
    st.wSecond = static_cast<uint16_t>(2 * (time & 0x1F));
    st.wMinute = static_cast<uint16_t>((time >> 5) & 0x3F);
    st.wHour = static_cast<uint16_t>(time >> 11);
    if (st.wSecond > 58)
      LogWarning("  Warning, %s has an invalid wSecond member (%d)!", pszTime, st.wSecond);
    if (st.wMinute > 59)
      LogWarning("  Warning, %s has an invalid wMinute member (%d)!", pszTime, st.wMinute);
    if (st.wHour > 23) LogWarning("  Warning, %s has an invalid wHour member (%d)!", pszTime, st.wHour);
  }
  return st;
}

// A date the platform cannot convert yields no time at all, rather than
// the time of the entry decoded before it.
platform::FileTime ToFileTime(const platform::SystemTime& st) {
  platform::FileTime ft = 0;
  return platform::Clock::SystemTimeToFileTime(st, &ft) ? ft : 0;
}

// "0x41 0x42 [AB]": the field's bytes, then for names the bytes as text.
std::string FormatBytes(const uint8_t* p, uint32_t size, bool bName) {
  std::string text;
  for (uint32_t i = 0; i < size; ++i) text += FormatText(i ? " 0x%02x" : "0x%02x", p[i]);
  if (!bName) return text;
  text += " [";
  // Bytes outside 32 to 125 show as dots, so a long name's UTF-16 text reads like "A.B." with a
  // dot for each zero high byte.
  for (uint32_t i = 0; i < size; ++i) text += (p[i] >= 32 && p[i] <= 125) ? static_cast<char>(p[i]) : '.';
  return text + "]";
}

// One line of a dump: the label, where the field starts within the entry, its size in bytes, and
// whether to show it as text too.
struct FieldDef {
  const char* pszName;
  uint32_t dwOffset;
  uint32_t dwSize;
  bool bName;
};

constexpr FieldDef kShortFields[] = {
    {"DIR_Name", dir::kName, dir::kNameLength, true},
    {"DIR_Attr", dir::kAttributes, 1, false},
    {"DIR_NTRes", dir::kCaseFlags, 1, false},
    {"DIR_CrtTimeTenth", dir::kCreateTenths, 1, false},
    {"DIR_CrtTime", dir::kCreateTime, 2, false},
    {"DIR_CrtDate", dir::kCreateDate, 2, false},
    {"DIR_LstAccDate", dir::kAccessDate, 2, false},
    {"DIR_FstClusHI", dir::kClusterHigh, 2, false},
    {"DIR_WrtTime", dir::kWriteTime, 2, false},
    {"DIR_WrtDate", dir::kWriteDate, 2, false},
    {"DIR_FstClusLO", dir::kClusterLow, 2, false},
    {"DIR_FileSize", dir::kFileSize, 4, false},
};

// The name fields count UTF-16 characters, hence twice the count as their size in bytes.
constexpr FieldDef kLongFields[] = {
    {"LDIR_Ord", dir::kLfnOrder, 1, false},
    {"LDIR_Name1", dir::kLfnName1, 2 * dir::kLfnName1Chars, true},
    {"LDIR_Attr", dir::kAttributes, 1, false},
    {"LDIR_Type", dir::kLfnType, 1, false},
    {"LDIR_Chksum", dir::kLfnChecksum, 1, false},
    {"LDIR_Name2", dir::kLfnName2, 2 * dir::kLfnName2Chars, true},
    {"LDIR_FstClusLO", dir::kLfnCluster, 2, false},
    {"LDIR_Name3", dir::kLfnName3, 2 * dir::kLfnName3Chars, true},
};

template <size_t N>
void DumpEntry(const char* pszKind, const uint8_t* pEntry, const FATFINDDATA* pFind, const FieldDef (&fields)[N]) {
  // The field texts cost more than the walk; nothing is built unless it is written.
  if (!g_AppLogSettings.dwLogNotice) return;
  // The entry number is right because NextShortEntry moves dwCurEntry on after the entry has been
  // parsed, not before.
  LogNotice("Dumping %s dir entry %d of %s %d", pszKind, pFind->dwCurEntry, pFind->bFixedRoot ? "sector" : "cluster",
            pFind->dwCurUnit);
  for (const FieldDef& field : fields) {
    LogNotice("  %s, %s", field.pszName, FormatBytes(pEntry + field.dwOffset, field.dwSize, field.bName));
  }
}

}  // namespace

uint8_t CDirWalker::ChkSum(const uint8_t* pName) { return dir::ShortNameChecksum(pName); }

void CDirWalker::DumpShortDirEntry(const uint8_t* pEntry, const FATFINDDATA* pFind, bool bDump) {
  if (bDump) DumpEntry("SHORT", pEntry, pFind, kShortFields);
}

void CDirWalker::DumpLongDirEntry(const uint8_t* pEntry, const FATFINDDATA* pFind, bool bDump) {
  if (bDump) DumpEntry("LONG", pEntry, pFind, kLongFields);
}

// Takes in one slot of a long name. The slots lie on the medium last part first: for a name in two
// slots, 0x42 comes first, clears strName, keeps the checksum and sets btOrder to 2; 0x01 then
// puts its characters in front and leaves btOrder at 1, which tells ParseShortEntry that a long
// name came before.
void CDirWalker::ParseLongEntry(FATFINDDATA* pFind, const uint8_t* pEntry) {
  bool bDump = false;
  const uint8_t ord = pEntry[dir::kLfnOrder];
  if (ord & dir::kLfnLastFlag) {
    // A parsed short entry sets btOrder back to 0, so another value here means that slots of an
    // earlier name were not followed by their short entry. The new name starts all the same.
    if (pFind->btOrder != 0) {
      LogWarning("  Warning, LAST_LONG_ENTRY but the previous entity order did not finish (was at %d)",
                 pFind->btOrder);
      bDump = true;
    }
    pFind->btChkSum = pEntry[dir::kLfnChecksum];
    pFind->strName.clear();
  }
  pFind->btOrder = ord & dir::kLfnOrderMask;
  char16_t part[dir::kLfnCharsPerSlot];
  size_t dwChars = 0;
  // The three fields are taken in name order. With a name of three characters the first field
  // stops at its NUL, and the other two start with padding and add nothing.
  AppendNameField(pEntry + dir::kLfnName1, dir::kLfnName1Chars, part, &dwChars);
  AppendNameField(pEntry + dir::kLfnName2, dir::kLfnName2Chars, part, &dwChars);
  AppendNameField(pEntry + dir::kLfnName3, dir::kLfnName3Chars, part, &dwChars);
  // The part goes in front of the name so far, in the string's own room.
  std::string& name = pFind->strName;
  const size_t dwBefore = name.size();
  platform::AppendUtf16AsUtf8(std::u16string_view(part, dwChars), &name);
  // With ".txt" gathered so far and the part "Annual report", the string is ".txtAnnual report"
  // after the append; rotating by the 4 old bytes makes it "Annual report.txt".
  std::rotate(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dwBefore), name.end());
  if (pEntry[dir::kLfnType] != 0) {
    LogWarning("  Warning, LDIR_Type is not zero (0x%x)", pEntry[dir::kLfnType]);
    bDump = true;
  }
  // The dump is forced here whatever bDump says. The characters of the slot have already gone into
  // the name and stay there.
  if (Get16(pEntry + dir::kLfnCluster) != 0) {
    LogWarning("  Warning, LDIR_FstClusLO is not zero (0x%x)", Get16(pEntry + dir::kLfnCluster));
    DumpLongDirEntry(pEntry, pFind, true);
    return;
  }
  DumpLongDirEntry(pEntry, pFind, bDump);
}

// Fills the find data from a short entry. It relies on NextShortEntry having emptied strName
// unless long slots stood directly in front; a name still there is kept as the long name.
void CDirWalker::ParseShortEntry(FATFINDDATA* pFind, const uint8_t* pEntry) {
  // Long entries in front of this one leave their order behind.
  const bool bAfterLongName = pFind->btOrder != 0;
  // Cleared once its old value is noted, so that the next name's first slot does not look like an
  // interrupted sequence.
  pFind->btOrder = 0;
  const uint32_t oemCodePage = platform::Device::OemCodePage();
  pFind->strShortName = platform::FatShortName::Raw(pEntry, oemCodePage);
  if (pFind->strName.empty())
    pFind->strName = platform::FatShortName::Display(pEntry, pEntry[dir::kCaseFlags], oemCodePage);
  pFind->dwFileAttributes = pEntry[dir::kAttributes];
  pFind->dwFirstCluster = EntryCluster(pEntry);
  pFind->nFileSizeLow = Get32(pEntry + dir::kFileSize);
  // The entry stores the size in 32 bits, so there is no high part.
  pFind->nFileSizeHigh = 0;

  platform::SystemTime created =
      DecodeDateTime(Get16(pEntry + dir::kCreateDate), Get16(pEntry + dir::kCreateTime), "DIR_CrtDate", "DIR_CrtTime");
  const uint32_t tenths = pEntry[dir::kCreateTenths];
  if (tenths > dir::kMaxCreateTenths)
    LogWarning("  Warning, DIR_CrtTime has an invalid wMilliseconds member (%d)!", tenths);
  // The field counts steps of 10 ms and can exceed a second, which makes up for the two-second
  // steps of DIR_CrtTime: 199 is 1990 ms, so one second is added and 990 ms remain.
  uint32_t ms = tenths * 10;
  created.wSecond = static_cast<uint16_t>(created.wSecond + ms / 1000);
  created.wMilliseconds = static_cast<uint16_t>(ms % 1000);
  // Below 1000 ms the seconds are still those DecodeDateTime checked, so this warning is limited
  // to the case where a second was added.
  if (ms >= 1000 && created.wSecond > 59) {
    LogWarning("  Warning, the DIR_CrtTime wSecond member became invalid after adjusting with DIR_CrtTimeTenth (%d)!",
               created.wSecond);
  }
  pFind->ftCreationTime = ToFileTime(created);
  pFind->ftLastAccessTime = ToFileTime(DecodeDateTime(Get16(pEntry + dir::kAccessDate), 0, "DIR_LstAccDate", nullptr));
  pFind->ftLastWriteTime =
      ToFileTime(DecodeDateTime(Get16(pEntry + dir::kWriteDate), Get16(pEntry + dir::kWriteTime), "DIR_WrtDate",
                                "DIR_WrtTime"));

  // The slots carry a checksum of the short name they belong to. A mismatch is logged and dumped,
  // but the entry is still returned with the gathered name.
  if (bAfterLongName && ChkSum(pEntry) != pFind->btChkSum) {
    LogWarning("  Warning, dir entry name checksum does not match, ChkSum=0x%x, Stored ChkSum=0x%x", ChkSum(pEntry),
               pFind->btChkSum);
    DumpShortDirEntry(pEntry, pFind, true);
  }
}

// With 32-byte entries a 512-byte sector of a fixed root holds 16 of them, a 4096-byte cluster
// 128.
uint32_t CDirWalker::EntriesPerUnit(const FATFINDDATA* pFind) {
  return (pFind->bFixedRoot ? pFind->pVolume->dwBytsPerSec : ClusterBytes(pFind->pVolume)) / dir::kEntrySize;
}

// Reads the current unit into the search's own buffer, which is a cluster in size and so also has
// room for a root sector.
bool CDirWalker::LoadUnit(FATFINDDATA* pFind) {
  FATVOLUME* pVol = pFind->pVolume;
  if (pFind->bFixedRoot) {
    if (pVol->pDevice->ReadSectors(pFind->dwCurUnit, 1, pFind->pBuffer)) return true;
    LogError("  Could not read sector %d", pFind->dwCurUnit);
    return false;
  }
  if (ReadCluster(pVol, pFind->dwCurUnit, pFind->pBuffer, true)) return true;
  LogError("  Could not read cluster %d", pFind->dwCurUnit);
  return false;
}

// Moves to the next unit without reading it: dwCurEntry at 0 makes NextShortEntry load it. kEnd is
// the regular end of the folder, kError a break in its chain that callers record as a read error.
CDirWalker::Step CDirWalker::AdvanceUnit(FATFINDDATA* pFind) {
  FATVOLUME* pVol = pFind->pVolume;
  if (pFind->bFixedRoot) {
    // A fixed root is one run of sectors: starting at 100 with 32 sectors, its last is 131, where
    // 131 + 1 reaches the bound.
    if (pFind->dwCurUnit + 1 >= pVol->dwFirstRootDirSector + pVol->dwRootDirSectors) return Step::kEnd;
    ++pFind->dwCurUnit;
    pFind->dwCurEntry = 0;
    return Step::kFound;
  }
  uint32_t dwNext = 0;
  if (!GetFATClusterValue(pVol, pFind->dwCurUnit, &dwNext)) {
    LogError("  Could not get the next cluster of %d", pFind->dwCurUnit);
    return Step::kError;
  }
  if (IsEndOfChain(pVol, dwNext)) return Step::kEnd;
  // A damaged FAT may send the chain outside the data area or round in a
  // circle; neither may turn into reads outside the volume or an endless walk.
  if (!IsDataCluster(pVol, dwNext)) {
    LogError("  Cluster %d of the folder at cluster %d links to cluster %d, outside the volume; the folder ends here",
             pFind->dwCurUnit, pFind->dwDirStart, dwNext);
    return Step::kError;
  }
  // The counter holds the links followed, without the first cluster. A chain free of loops in a
  // volume of N clusters has at most N - 1 links, so the Nth one proves a loop.
  if (++pFind->dwUnitsRead >= pVol->dwCountOfClusters) {
    LogError("  The folder at cluster %d has more clusters than the volume (%d): its chain loops, the folder ends here",
             pFind->dwDirStart, pVol->dwCountOfClusters);
    return Step::kError;
  }
  pFind->dwCurUnit = dwNext;
  pFind->dwCurEntry = 0;
  return Step::kFound;
}

// Returns at the next short entry, with the data of that entry and its long name in pFind. The
// caller sets *pPrevLong to false before its first call; it says whether the entry just passed was
// a long slot, also across the border between two units.
CDirWalker::Step CDirWalker::NextShortEntry(FATFINDDATA* pFind, bool* pPrevLong) {
  for (;;) {
    // Entry 0 of a unit: the unit has not been read into the buffer yet.
    if (pFind->dwCurEntry == 0 && !LoadUnit(pFind)) return Step::kError;
    const uint32_t dwEntries = EntriesPerUnit(pFind);
    // If the last call returned the final entry of the unit, the position is already at the end:
    // the loop is skipped and AdvanceUnit moves on.
    while (pFind->dwCurEntry < dwEntries) {
      const uint8_t* pEntry = pFind->pBuffer + pFind->dwCurEntry * dir::kEntrySize;
      // Nothing behind this marker is in use. The position stays on it, so a further call ends
      // here again.
      if (pEntry[0] == dir::kEndMarker) return Step::kEnd;
      // A deleted entry between long slots and a short entry parts them: the short entry then goes
      // by its own name.
      if (pEntry[0] == dir::kDeletedMarker) {
        *pPrevLong = false;
      } else if ((pEntry[dir::kAttributes] & dir::kAttrLongName) == dir::kAttrLongName) {
        pFind->bLongEntry = true;
        ParseLongEntry(pFind, pEntry);
        *pPrevLong = true;
      } else {
        pFind->bLongEntry = false;
        // Slots name the short entry directly behind them. Otherwise leftovers are dropped, and
        // btOrder at 0 also makes ParseShortEntry skip the checksum test.
        if (!*pPrevLong) {
          pFind->strName.clear();
          pFind->btOrder = 0;
        }
        *pPrevLong = false;
        ParseShortEntry(pFind, pEntry);
        // Stepping past the entry before returning lets the next call go on behind it; the entry
        // found is therefore at dwCurEntry - 1.
        ++pFind->dwCurEntry;
        return Step::kFound;
      }
      ++pFind->dwCurEntry;
    }
    const Step step = AdvanceUnit(pFind);
    if (step != Step::kFound) return step;
  }
}

// Ends a search and returns false so that callers can return its result directly. An error noted
// earlier is kept, and the null buffer makes a later FindNextFATEntry return false.
bool CDirWalker::Fail(FATFINDDATA* pFind, bool bReadError) {
  pFind->bReadError = pFind->bReadError || bReadError;
  FreeBlock(pFind->pBuffer, "  Error releasing the memory for the read buffer...");
  pFind->pBuffer = nullptr;
  return false;
}

// On failure there is no buffer to release, which is why callers return at once instead of going
// through Fail.
bool CDirWalker::BeginSearch(FATFINDDATA* pFind, FATVOLUME* pVol) {
  pFind->pVolume = pVol;
  pFind->btOrder = 0;
  pFind->dwUnitsRead = 0;
  pFind->bReadError = false;
  // FAT12 and FAT16 keep the root in a fixed run of sectors; on FAT32 it is a cluster chain like
  // any other folder.
  pFind->bFixedRoot = pVol->btFATType != kFAT32;
  pFind->dwDirStart = pFind->bFixedRoot ? pVol->dwFirstRootDirSector : pVol->dwRootClus;
  pFind->dwCurUnit = pFind->dwDirStart;
  pFind->dwCurEntry = 0;
  // A whole cluster even for a fixed root, since the same search may go on into a folder made of
  // clusters.
  const uint32_t dwSize = ClusterBytes(pVol);
  pFind->pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwSize));
  if (pFind->pBuffer) return true;
  LogError("  Failed to allocate %d bytes to hold a single cluster, aborting...", dwSize);
  return false;
}

// Turns a running search to the start of another folder; it needs the buffer from BeginSearch. The
// range check comes first so that a damaged entry does not lead to a read outside the data area,
// and on failure the search position is unchanged.
bool CDirWalker::OpenFolder(FATFINDDATA* pFind, uint32_t dwCluster) {
  if (!IsDataCluster(pFind->pVolume, dwCluster) || !ReadCluster(pFind->pVolume, dwCluster, pFind->pBuffer, true)) {
    LogError("  Error reading cluster %d, aborting!", dwCluster);
    return false;
  }
  pFind->dwCurUnit = pFind->dwDirStart = dwCluster;
  pFind->dwCurEntry = 0;
  pFind->dwUnitsRead = 0;
  pFind->bFixedRoot = false;
  return true;
}

// Expects a path from the root with a mask at its end: "\A\B\*" enters A, then B, and leaves "*"
// as the mask. A lone backslash is refused because it has no mask.
bool CDirWalker::FindFirstFATEntry(FATFINDDATA* pFind, FATVOLUME* pVol, std::string_view strSpec) {
  if (!BeginSearch(pFind, pVol)) return false;
  if (strSpec.size() < 2 || strSpec[0] != '\\') {
    LogWarning("  Invalid file specification '%s'", std::string(strSpec));
    return Fail(pFind);
  }
  if (!EnterFolders(pFind, strSpec.substr(1)) || !FindNextFATEntry(pFind)) return Fail(pFind);
  return true;
}

// Starts at a known cluster rather than a path: OpenFolder replaces the root position that
// BeginSearch set, and a folder that cannot be opened counts as a read error.
bool CDirWalker::FindFirstFATEntryAt(FATFINDDATA* pFind, FATVOLUME* pVol, uint32_t dwFolderCluster,
                                     std::string_view strMask) {
  if (!BeginSearch(pFind, pVol)) return false;
  pFind->strMask = std::string(strMask);
  if (!OpenFolder(pFind, dwFolderCluster)) return Fail(pFind, true);
  if (!FindNextFATEntry(pFind)) return Fail(pFind);
  return true;
}

// Consumes the path piece by piece: whatever stands before a backslash must be a directory of the
// current folder, and the rest without a backslash becomes the mask.
bool CDirWalker::EnterFolders(FATFINDDATA* pFind, std::string_view strPath) {
  for (size_t pos = strPath.find('\\'); pos != std::string_view::npos; pos = strPath.find('\\')) {
    const std::string_view strFolder = strPath.substr(0, pos);
    strPath = strPath.substr(pos + 1);
    bool bPrevLong = false;
    Step step;
    do {
      step = NextShortEntry(pFind, &bPrevLong);
    } while (step == Step::kFound &&
             !((pFind->dwFileAttributes & dir::kAttrDirectory) && platform::EqualsNoCase(pFind->strName, strFolder)));
    // A folder that is damaged or unreadable sets bReadError; one that simply does not exist,
    // below, does not.
    if (step == Step::kError || (step == Step::kFound && !OpenFolder(pFind, pFind->dwFirstCluster))) {
      pFind->bReadError = true;
      return false;
    }
    // Reached with an empty rest when the path ends in a backslash, as in "A\": there is no mask
    // to search with.
    if (step != Step::kFound || strPath.empty()) return false;
  }
  pFind->strMask = std::string(strPath);
  return true;
}

bool CDirWalker::FindNextFATEntry(FATFINDDATA* pFind) {
  if (!pFind->pBuffer) return false;
  bool bPrevLong = false;
  Step step;
  while ((step = NextShortEntry(pFind, &bPrevLong)) == Step::kFound) {
    if (platform::DevicePath::WildMatch(pFind->strName, pFind->strMask)) {
      // The place is kept apart from the reading position, which moves on; rereading or updating
      // the entry goes by these two values.
      pFind->dwEntryUnit = pFind->dwCurUnit;
      pFind->dwEntryIndex = pFind->dwCurEntry - 1;
      return true;
    }
  }
  // The loop ends with kEnd or kError, and both return false; bReadError is what tells them apart.
  pFind->bReadError = pFind->bReadError || step == Step::kError;
  return false;
}

bool CDirWalker::FindCloseFAT(FATFINDDATA* pFind) {
  Fail(pFind);
  return true;
}

void CDirWalker::WalkedFolders::Unread(const std::string& strPath) {
  LogWarning("  Folder '%s' could not be read to its end, the walk is partial", strPath);
  if (pUnread) pUnread->push_back(strPath);
}

// On FAT32 an entry could name the root's first cluster, so the root is recorded from the outset.
// A fixed root has no cluster number to record.
CDirWalker::WalkedFolders CDirWalker::StartingFolders(const FATVOLUME* pVol,
                                                        std::vector<std::string>* pUnreadFolders) {
  WalkedFolders walked;
  walked.pUnread = pUnreadFolders;
  if (pVol->btFATType == kFAT32) walked.Start(pVol->dwRootClus);
  return walked;
}

// False means a missing callback and nothing else: a folder that is absent, empty or unreadable
// still gives true, and the unreadable one is reported through pUnreadFolders.
bool CDirWalker::EnumFATFS(FATVOLUME* pVol, std::string_view strFolder, std::string_view strMask, IEnumFATFS* pEnum,
                           bool bRecursive, std::vector<std::string>* pUnreadFolders) {
  if (!pEnum) {
    LogWarning("  pEnumFATFS is NULL, exiting...");
    return false;
  }
  const std::string strPath(strFolder);
  const bool bHasSlash = !strPath.empty() && strPath.back() == '\\';
  FATFINDDATA find;
  WalkedFolders walked = StartingFolders(pVol, pUnreadFolders);
  if (!FindFirstFATEntry(&find, pVol, (bHasSlash ? strPath : strPath + "\\") + std::string(strMask))) {
    if (find.bReadError) walked.Unread(strPath);
    return true;
  }
  Walk(&find, strPath, strMask, pEnum, bRecursive, &walked);
  return true;
}

bool CDirWalker::EnumFATFSAt(FATVOLUME* pVol, uint32_t dwFolderCluster, std::string_view strFolder,
                             std::string_view strMask, IEnumFATFS* pEnum, bool bRecursive,
                             std::vector<std::string>* pUnreadFolders) {
  if (!pEnum) {
    LogWarning("  pEnumFATFS is NULL, exiting...");
    return false;
  }
  FATFINDDATA find;
  WalkedFolders walked = StartingFolders(pVol, pUnreadFolders);
  if (!FindFirstFATEntryAt(&find, pVol, dwFolderCluster, strMask)) {
    if (find.bReadError) walked.Unread(std::string(strFolder));
    return true;
  }
  // Recorded once the folder has opened, so that an entry deeper down that leads back to it is
  // recognised by Walk.
  walked.Start(dwFolderCluster);
  Walk(&find, std::string(strFolder), strMask, pEnum, bRecursive, &walked);
  return true;
}

// Goes depth first, with a search and a cluster buffer of its own for each level. pFind must
// already hold its first match, hence the test at the end of the loop; Walk also closes that
// search.
void CDirWalker::Walk(FATFINDDATA* pFind, const std::string& strFolder, std::string_view strMask, IEnumFATFS* pEnum,
                      bool bRecursive, WalkedFolders* pWalked) {
  FATVOLUME* pVol = pFind->pVolume;
  const bool bHasSlash = !strFolder.empty() && strFolder.back() == '\\';
  const std::string strPrefix = bHasSlash ? strFolder : strFolder + "\\";
  do {
    // Refusal by the callback ends the loop for this folder; a Walk further up goes on with its
    // next entry.
    if (!pEnum->EnumItemFATFS(pFind, strFolder)) {
      LogNotice("  pEnumFATFS returned FALSE, exiting...");
      break;
    }
    // Since pFind returns matches alone, a subfolder is entered only if its own name fits the
    // mask. The dot entries are left out because they lead to this folder and its parent.
    if (!bRecursive || !(pFind->dwFileAttributes & dir::kAttrDirectory) || pFind->strName == "." ||
        pFind->strName == "..") {
      continue;
    }
    const std::string strSub = strPrefix + pFind->strName;
    // The entry is read again from its place: the callback may have moved the folder.
    uint32_t dwCluster = 0;
    if (!ReadDirEntryCluster(pVol, pFind, &dwCluster)) {
      LogError("  Could not read the entry of folder '%s' again, not walking it", strSub);
      pWalked->Unread(strSub);
      continue;
    }
    std::vector<uint32_t>& ancestors = pWalked->ancestors;
    // A cluster is entered once per walk, which stops loops and double visits. The ancestors serve
    // to choose the message: on the current path it is a loop, otherwise a second name for the
    // same folder.
    if (!pWalked->entered.insert(dwCluster).second) {
      if (std::find(ancestors.begin(), ancestors.end(), dwCluster) != ancestors.end()) {
        LogError("  Folder '%s' leads back to a folder that holds it (cluster %d), not walking it again", strSub,
                 dwCluster);
      } else {
        LogError("  Folder '%s' is a folder already walked under another name (cluster %d), not walking it again",
                 strSub, dwCluster);
      }
      continue;
    }
    FATFINDDATA sub;
    // A failure without bReadError means that nothing in the subfolder matches, which is no reason
    // to call the walk partial.
    if (!FindFirstFATEntryAt(&sub, pVol, dwCluster, strMask)) {
      if (sub.bReadError) pWalked->Unread(strSub);
      continue;
    }
    ancestors.push_back(dwCluster);
    Walk(&sub, strSub, strMask, pEnum, true, pWalked);
    ancestors.pop_back();
  } while (FindNextFATEntry(pFind));
  if (pFind->bReadError) pWalked->Unread(strFolder);
  FindCloseFAT(pFind);
}

// The unit (fixed-root sector or cluster) that holds the entry last returned.
bool CDirWalker::ReadEntryUnit(FATVOLUME* pVol, const FATFINDDATA* pFind, uint8_t* pBuffer) {
  return pFind->bFixedRoot ? pVol->pDevice->ReadSectors(pFind->dwEntryUnit, 1, pBuffer)
                           : ReadCluster(pVol, pFind->dwEntryUnit, pBuffer, true);
}

// dwFirst counts sectors from the start of the unit, and pUnit holds the unit from its first byte,
// so the data is taken at the same offset as the target.
bool CDirWalker::WriteEntrySectors(FATVOLUME* pVol, const FATFINDDATA* pFind, uint32_t dwFirst, uint32_t dwCount,
                                   const uint8_t* pUnit) {
  if (!pFind->bFixedRoot) return WriteClusterSectors(pVol, pFind->dwEntryUnit, dwFirst, dwCount, pUnit);
  return pVol->pDevice->WriteSectors(pFind->dwEntryUnit + dwFirst, dwCount,
                                     pUnit + size_t{dwFirst} * pVol->dwBytsPerSec);
}

// Works on a fresh copy of the unit in its own buffer, so the search's buffer keeps the old value.
// It issues no write barrier; a caller that frees the old chain next needs one in between.
bool CDirWalker::UpdateDirEntry(FATVOLUME* pVol, const FATFINDDATA* pFind, uint32_t dwNewFirstCluster) {
  const uint32_t dwSize = ClusterBytes(pVol);
  auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwSize));
  if (!pBuffer) {
    LogError("  Failed to allocate %d bytes to hold a single cluster, aborting...", dwSize);
    return false;
  }
  pVol->pDevice->KeepAwake();
  bool bWritten = false;
  if (ReadEntryUnit(pVol, pFind, pBuffer)) {
    SetEntryCluster(pBuffer + pFind->dwEntryIndex * dir::kEntrySize, dwNewFirstCluster);
    // Only the sector that holds the entry changes.
    bWritten = WriteEntrySectors(pVol, pFind, pFind->dwEntryIndex * dir::kEntrySize / pVol->dwBytsPerSec, 1, pBuffer);
    if (!bWritten) LogError(pFind->bFixedRoot ? "  Could not update sector %d" : "  Could not update cluster %d",
                            pFind->dwEntryUnit);
  }
  FreeBlock(pBuffer, "  Error releasing the buffer memory...");
  return bWritten;
}

// Does the work of UpdateDirEntry for many entries with one read per unit. Pointers are sorted
// instead of the entries, so the caller's order stays, and bWritten tells for each entry whether
// its sector was written.
void CDirWalker::UpdateDirEntries(FATVOLUME* pVol, std::vector<EntryPointer>* pEntries) {
  std::vector<EntryPointer*> order;
  for (EntryPointer& entry : *pEntries) {
    entry.bWritten = false;
    order.push_back(&entry);
  }
  // Puts entries of one unit side by side with rising index; both the grouping and the joining of
  // sectors below depend on that order.
  const auto place = [](const EntryPointer* p) {
    return std::make_tuple(p->pFind->bFixedRoot, p->pFind->dwEntryUnit, p->pFind->dwEntryIndex);
  };
  std::sort(order.begin(), order.end(), [&place](const EntryPointer* a, const EntryPointer* b) {
    return place(a) < place(b);
  });
  std::vector<uint8_t> unit(ClusterBytes(pVol));
  const uint32_t dwEntriesPerSector = pVol->dwBytsPerSec / dir::kEntrySize;
  for (size_t i = 0; i < order.size();) {
    const FATFINDDATA* pFirst = order[i]->pFind;
    size_t end = i + 1;
    while (end < order.size() && order[end]->pFind->bFixedRoot == pFirst->bFixedRoot &&
           order[end]->pFind->dwEntryUnit == pFirst->dwEntryUnit) {
      ++end;
    }
    pVol->pDevice->KeepAwake();
    // Entries of a unit that cannot be read keep bWritten false, and the remaining units are still
    // handled.
    if (!ReadEntryUnit(pVol, pFirst, unit.data())) {
      i = end;
      continue;
    }
    for (size_t k = i; k < end; ++k) {
      SetEntryCluster(unit.data() + order[k]->pFind->dwEntryIndex * dir::kEntrySize, order[k]->dwNewFirstCluster);
    }
    // Sectors with changed entries that follow one another go in one write.
    for (size_t k = i; k < end;) {
      const uint32_t dwFirst = order[k]->pFind->dwEntryIndex / dwEntriesPerSector;
      uint32_t dwLast = dwFirst;
      size_t next = k + 1;
      // With 16 entries per sector, entries 3, 20 and 70 lie in sectors 0, 1 and 4: the first
      // write covers 0 and 1, the second sector 4.
      while (next < end && order[next]->pFind->dwEntryIndex / dwEntriesPerSector <= dwLast + 1) {
        dwLast = order[next++]->pFind->dwEntryIndex / dwEntriesPerSector;
      }
      const bool bWritten = WriteEntrySectors(pVol, pFirst, dwFirst, dwLast - dwFirst + 1, unit.data());
      if (!bWritten) LogError(pFirst->bFixedRoot ? "  Could not update sector %d" : "  Could not update cluster %d",
                              pFirst->dwEntryUnit);
      // The write succeeds or fails as a whole, so its result goes to every entry in it; k then
      // stands at the next group.
      for (; k < next; ++k) order[k]->bWritten = bWritten;
    }
    i = end;
  }
}

// Gives the cluster the entry names now, which may differ from dwFirstCluster as read during the
// search.
bool CDirWalker::ReadDirEntryCluster(FATVOLUME* pVol, const FATFINDDATA* pFind, uint32_t* pCluster) {
  std::vector<uint8_t> unit(ClusterBytes(pVol));
  if (!ReadEntryUnit(pVol, pFind, unit.data())) return false;
  *pCluster = EntryCluster(unit.data() + pFind->dwEntryIndex * dir::kEntrySize);
  return true;
}

// Makes the "." entry of a folder name the cluster it stands in, as is needed once the folder's
// data has been copied to a new place.
bool CDirWalker::PointDotEntry(FATVOLUME* pVol, uint32_t dwFolderCluster) {
  std::vector<uint8_t> unit(ClusterBytes(pVol));
  if (!ReadCluster(pVol, dwFolderCluster, unit.data(), false)) return false;
  uint8_t* pEntry = unit.data();
  // Nothing is written unless the cluster starts with a "." directory entry, so a wrong cluster
  // number does not alter other data.
  if (std::memcmp(pEntry, kDotName, dir::kNameLength) != 0 || !(pEntry[dir::kAttributes] & dir::kAttrDirectory)) {
    LogWarning("  Cluster %d does not start with a '.' entry", dwFolderCluster);
    return false;
  }
  SetEntryCluster(pEntry, dwFolderCluster);
  return WriteCluster(pVol, dwFolderCluster, unit.data());
}
