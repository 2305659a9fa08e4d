#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace platform::host {

// The side table of the object store: the attributes and times that the host
// file system cannot hold, one entry per path below the store folder. Keys
// are relative, '/'-separated and compare without regard to case. Only
// entries that differ from the defaults are kept (the object store driver
// decides what the defaults are and erases an entry that matches them).
//
// Every change is written to the table's file at once (atomically), unless a
// Batch is alive, in which case the write happens when the last Batch ends.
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

  // Reads the table; a missing file is an empty table. nullptr and
  // "file:line: reason" in *error when the file is malformed.
  static std::unique_ptr<AttributeTable> Load(const std::string& path, std::string* error);

  // Flushes a pending write.
  ~AttributeTable();

  const std::string& Path() const { return m_path; }

  // Whether key lies strictly below folder ("folder/..."), without regard
  // to case.
  static bool IsBelow(std::string_view key, std::string_view folder);

  std::optional<Entry> Find(std::string_view key) const;
  // True when the entry or any entry below it (key + "/...") satisfies the
  // attribute mask.
  bool AnyInSubtree(std::string_view key, uint32_t attributeMask) const;

  // Sets (or, for std::nullopt, removes) one entry. false with the last
  // error when the table could not be written; the change is then undone.
  bool Set(std::string_view key, const std::optional<Entry>& entry);
  // Removes the entry and everything below it.
  bool EraseSubtree(std::string_view key);
  // Renames the entry and everything below it to the new key; entries that
  // stood at the new key are dropped.
  bool MoveSubtree(std::string_view from, std::string_view to);

  // A file was written: it becomes archive again and loses stored access
  // and write times (the host's apply now); an entry that is then a file's
  // default goes.
  bool MarkWritten(std::string_view key);

  size_t Size() const;

  // Defers the writes of its table to its end (or to Finish); nests.
  class Batch {
   public:
    explicit Batch(AttributeTable& table);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Ends the batch now: false with the last error when the write failed.
    bool Finish();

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

  explicit AttributeTable(std::string path) : m_path(std::move(path)) {}

  // Writes the file unless a batch defers it; caller holds m_mutex.
  bool CommitLocked();
  bool WriteLocked();
  std::string SerializeLocked() const;

  std::string m_path;
  mutable std::mutex m_mutex;
  Map m_entries;
  int m_batchDepth = 0;
  bool m_dirty = false;
};

}  // namespace platform::host
