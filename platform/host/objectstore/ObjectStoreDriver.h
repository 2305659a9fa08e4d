#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/objectstore/AttributeTable.h"
#include "platform/host/objectstore/FolderNames.h"
#include "platform/host/objectstore/VolumeDriver.h"

namespace platform::host {

// The object store: a host folder that is "\" of the device. Names compare
// without regard to case although the host folder is case-sensitive: each
// name is looked up exactly first, then by a case-insensitive scan of its
// folder; new names keep the case they were given. Only regular files and
// folders are seen (symbolic links are not followed).
//
// A path whose names all have the host's spelling is found in one system
// call, beneath the store folder the driver was made on; the others name
// by name, the case-insensitive scans answered from FolderNames.
//
// A listing takes each entry's name and kind from the host folder's
// listing and its attributes from the side table, and looks up on the host
// only the entries its caller wants in full (FindDetail), relative to the
// open folder; a large folder's lookups run side by side (HostWorkers).
//
// Attributes and times the host cannot hold live in an AttributeTable. A
// file without an entry has kAttrArchive, a folder kAttrDirectory. Files
// in ROM (kAttrInRom) cannot be written, deleted or moved; read-only
// files cannot be written or deleted.
class ObjectStoreDriver : public VolumeDriver {
 public:
  // The bits SetAttributes changes; the others stay.
  static constexpr uint32_t kChangeableBits = 0x27;  // read-only, hidden, system, archive

  // storeFolder must exist. totalBytes is the size of the object store.
  ObjectStoreDriver(std::string storeFolder, std::unique_ptr<AttributeTable> table, uint64_t totalBytes);
  ~ObjectStoreDriver() override;
  ObjectStoreDriver(const ObjectStoreDriver&) = delete;
  ObjectStoreDriver& operator=(const ObjectStoreDriver&) = delete;

  const std::string& Folder() const { return m_root; }
  AttributeTable& Attributes() { return *m_table; }
  uint64_t TotalBytes() const { return m_totalBytes; }
  // The bytes the files of the store take (the sum of their sizes): one
  // walk of the whole store, so callers ask only for a figure they show.
  [[nodiscard]] bool StoreUsage(uint64_t* used);

  // The host file or folder behind an existing path.
  [[nodiscard]] bool HostPath(const std::string& path, std::string* hostPath);

  // Sets every storable bit, ROM bits included, without the checks of
  // SetAttributes: for building devices and tests.
  [[nodiscard]] bool SetStoredAttributes(const std::string& path, uint32_t attributes);

  uint32_t GetAttributes(const std::string& path) override;
  [[nodiscard]] bool GetFileInfo(const std::string& path, FindData* data) override;
  [[nodiscard]] bool SetAttributes(const std::string& path, uint32_t attributes) override;
  [[nodiscard]] bool GetTimes(const std::string& path, FileTime* creation, FileTime* access, FileTime* write) override;
  [[nodiscard]] bool SetTimes(const std::string& path, const FileTime* creation, const FileTime* access,
                              const FileTime* write) override;
  [[nodiscard]] bool DeleteFile(const std::string& path) override;
  [[nodiscard]] bool CreateDirectory(const std::string& path) override;
  [[nodiscard]] bool RemoveDirectory(const std::string& path) override;
  [[nodiscard]] bool MoveFile(const std::string& from, const std::string& to) override;
  [[nodiscard]] bool ReplaceFile(const std::string& from, const std::string& to) override;
  [[nodiscard]] bool List(const std::string& folder, std::vector<FindData>* entries, const FindDetail* detail) override;
  [[nodiscard]] std::unique_ptr<OpenFile> Open(const std::string& path, File::Access access,
                                               File::Disposition disposition) override;
  // The free bytes are the store's size less its usage, counted only when
  // freeBytes is given.
  [[nodiscard]] bool GetFreeSpace(uint64_t* totalBytes, uint64_t* freeBytes) override;
  void DropCaches() override { m_names.Clear(); }

 private:
  using Stored = std::optional<AttributeTable::Entry>;

  // What the host tells of an entry.
  struct HostFacts {
    bool exists = false;
    bool folder = false;
    uint64_t size = 0;
    FileTime creation = 0;  // the host's birth time, else its write time
    FileTime access = 0;
    FileTime write = 0;
    FileIdentity identity;  // host device and inode
    timespec changed{};     // the host's change time
  };
  // Where a driver path lies on the host.
  struct Location : HostFacts {
    std::string host;  // full host path
    std::string key;   // side-table key: '/'-separated, host case; "" = root
  };

  // Finds a path. A missing last name gives exists = false with the name
  // as given; false with the last error for an invalid path or a missing
  // folder on the way (kErrorPathNotFound).
  [[nodiscard]] bool Locate(const std::string& path, Location* out);
  [[nodiscard]] bool LocateNames(const std::vector<std::string>& names, Location* out);
  // Locate for names that all have the host's spelling and reach a file
  // or folder; false (no error set) for any other path.
  [[nodiscard]] bool LocateAsWritten(const std::vector<std::string>& names, Location* out) const;
  // The host entry of names spelled as on the host (their side-table key,
  // KeyOf), opened with flags beneath the store folder without following
  // any symbolic link; -1 when there is none.
  int OpenAsWritten(const std::string& key, int flags) const;
  // Open of an existing file for reading when its path has the host's
  // spelling; nullptr (no error set) when it has not.
  [[nodiscard]] std::unique_ptr<OpenFile> OpenAsWrittenForReading(const std::vector<std::string>& names) const;
  // Locate that also requires the path to exist (kErrorFileNotFound).
  [[nodiscard]] bool LocateExisting(const std::string& path, Location* out);
  // The side-table entry of an existing path, or its defaults.
  AttributeTable::Entry EntryOf(const Location& where) const;
  // The side-table entry of an existing path, if it has one.
  Stored StoredEntry(const Location& where) const;
  // Writes an entry, dropping it when it is the default.
  [[nodiscard]] bool StoreEntry(const Location& where, const AttributeTable::Entry& entry);
  // The attribute bits of an existing entry (table or default).
  uint32_t StoredBits(const Location& where) const;
  uint32_t AttributesOf(const Location& where) const;
  static uint32_t AttributesFrom(const HostFacts& where, const Stored& stored);
  // Writes the attribute bits, dropping the entry when it is the default.
  [[nodiscard]] bool StoreBits(const Location& where, uint32_t bits);
  // Fails with kErrorAccessDenied for entries in ROM and, with
  // readOnlyToo, read-only ones.
  [[nodiscard]] bool CheckWritable(const Location& where, bool readOnlyToo);
  // The listing data of an existing entry: its name and attributes alone
  // (brief), or with the host facts of where.
  static FindData BriefFindData(const HostFacts& where, const Stored& stored, std::string_view name);
  static FindData MakeFindData(const HostFacts& where, const Stored& stored, std::string_view name);
  // Fills the rest from the host facts of where; the attributes again, as
  // the entry may have become a folder or a file since it was listed.
  static void AddDetails(const HostFacts& where, const Stored& stored, FindData* data);
  void TimesOf(const Location& where, FileTime* creation, FileTime* access, FileTime* write) const;
  static void TimesFrom(const HostFacts& where, const Stored& stored, FileTime* creation, FileTime* access,
                        FileTime* write);
  // The host folder of a path, opened for listing, and its side-table key;
  // -1 with the last error when the path names no folder.
  int OpenFolder(const std::string& folder, std::string* key);
  // A listing's entries, brief, with their side-table entries (none when
  // the folder has none below it) and those to look up on the host.
  struct Listing {
    struct Examined {
      uint32_t index;  // in entries
      bool found;
      HostFacts facts;
    };
    std::vector<FindData> entries;
    std::vector<Stored> stored;
    std::vector<Examined> examined;
  };
  // Reads the shown entries of the open host folder of key, and which of
  // them to look up: those detail wants and those whose kind the listing
  // does not tell.
  void ReadListing(int fd, const std::string& key, const FindDetail* detail, Listing* listing) const;
  // Looks the entries up (a large folder's side by side, HostWorkers) and
  // fills in their details; drops those no longer there.
  static void ExamineListed(int fd, Listing* listing);
  // Fills the host facts of where.host; false when nothing usable is there.
  static bool Examine(Location* where);
  // The same for path relative to the open host folder at (or an open
  // entry itself, with AT_EMPTY_PATH in flags).
  [[nodiscard]] static bool ExamineAt(int at, const char* path, int flags, HostFacts* where);

  std::string m_root;
  int m_rootFd;  // the store folder, for lookups beneath it; -1 when it could not be opened
  FolderNames m_names;
  std::shared_ptr<AttributeTable> m_table;  // shared with open files
  uint64_t m_totalBytes;
};

}  // namespace platform::host
