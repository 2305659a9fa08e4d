#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/host/SharedFile.h"

namespace platform::host {

// The side table of the object store: the attributes and times that the host
// file system cannot hold, one entry per path below the store folder. Keys
// are relative, '/'-separated and compare without regard to case. Only
// entries that differ from the defaults are kept (the object store driver
// decides what the defaults are and erases an entry that matches them).
//
// Every change is written to the table's file at once (atomically), unless a
// Batch is alive, in which case the write happens when the last Batch ends.
// Several programs may share the file (SharedFile): a write puts the
// entries this table changed onto the file as it is then, so that changes
// of two programs to different entries both land.
class AttributeTable {
 public:
  struct Entry {
    uint32_t attributes = 0;  // every bit except kAttrDirectory / kAttrNormal
    std::optional<FileTime> creation;
    std::optional<FileTime> access;
    std::optional<FileTime> write;

    bool operator==(const Entry&) const = default;
  };

  // The bits an entry may hold.
  static constexpr uint32_t kStorableBits = 0x3867;

  // Reads the table of the host folder volumeFolder (whose lock guards its
  // writes); a missing file is an empty table. nullptr and
  // "file:line: reason" in *error when the file is malformed.
  [[nodiscard]] static std::unique_ptr<AttributeTable> Load(const std::string& path, const std::string& volumeFolder,
                                                            std::string* error);

  // Tries once more to write changes whose write failed; whoever must know
  // that they landed calls Flush first.
  ~AttributeTable();

  const std::string& Path() const { return m_file.Path(); }

  // Whether key lies strictly below folder ("folder/..."), without regard
  // to case.
  static bool IsBelow(std::string_view key, std::string_view folder);

  [[nodiscard]] std::optional<Entry> Find(std::string_view key) const;
  // Whether any entry lies below folder ("" for the whole table).
  bool HasEntriesBelow(std::string_view folder) const;
  // True when the entry or any entry below it (key + "/...") satisfies the
  // attribute mask.
  [[nodiscard]] bool AnyInSubtree(std::string_view key, uint32_t attributeMask) const;

  // Sets (or, for std::nullopt, removes) one entry. false with the last
  // error when the table could not be written; the change is then undone.
  [[nodiscard]] bool Set(std::string_view key, const std::optional<Entry>& entry);
  // Removes the entry and everything below it.
  [[nodiscard]] bool EraseSubtree(std::string_view key);
  // Renames the entry and everything below it to the new key; entries that
  // stood at the new key are dropped.
  [[nodiscard]] bool MoveSubtree(std::string_view from, std::string_view to);

  // A file was written: it becomes archive again and loses stored access
  // and write times (the host's apply now); an entry that is then a file's
  // default goes.
  [[nodiscard]] bool MarkWritten(std::string_view key);

  size_t Size() const;

  // Writes the changes whose write failed (or that a Batch still defers);
  // false with the last error when the file cannot be written.
  [[nodiscard]] bool Flush();

  // Defers the writes of its table to its end (or to Finish); nests.
  class Batch {
   public:
    explicit Batch(AttributeTable& table);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Ends the batch now: false with the last error when the write failed.
    [[nodiscard]] bool Finish();

   private:
    AttributeTable* m_table;
  };

  // The text form of the table (what the file holds).
  std::string Serialize() const;

 private:
  struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using Map = std::map<std::string, Entry, NoCaseLess>;

  AttributeTable(const std::string& path, const std::string& volumeFolder) : m_file(path, volumeFolder) {}

  // The entries of a table's text; false with "path:line: reason".
  [[nodiscard]] static bool Parse(const std::string& text, const std::string& path, Map* entries, std::string* error);
  static std::string SerializeMap(const Map& entries);
  // Writes the file unless a batch defers it; caller holds m_mutex.
  [[nodiscard]] bool CommitLocked();
  [[nodiscard]] bool WriteLocked();

  SharedFile m_file;
  mutable std::mutex m_mutex;
  Map m_entries;
  // The keys this table changed since its last write.
  std::set<std::string, NoCaseLess> m_touched;
  int m_batchDepth = 0;
};

}  // namespace platform::host
