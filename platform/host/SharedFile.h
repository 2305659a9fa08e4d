#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace platform::host {

// A host file that the programs sharing a device folder each rewrite whole
// from what they read and changed in memory (a hive, the attribute table).
// Every replace happens under a FileLock on the folder that holds it (or
// on the folder it describes) and against the file as it is then: when another program replaced it
// since this one last read or wrote it, the writer gets the new content to
// apply its own changes to, so that the changes of both land.
//
// A program keeps working on what it read plus its own changes; it does
// not take in what others wrote (so a program that writes back every value
// it read writes back nothing it did not change). Whether the file is still
// the version the program holds is told by its stamp (device, inode, size,
// modification time): every write is an atomic replace, a new inode, so a
// write of another program always changes it. After a write that took in
// another program's changes, the file holds more than this program, and
// every later write reads it again.
class SharedFile {
 public:
  // lockFolder: the folder whose lock guards the file.
  SharedFile(std::string path, std::string lockFolder)
      : m_path(std::move(path)), m_lockFolder(std::move(lockFolder)) {}

  const std::string& Path() const { return m_path; }

  // Reads the whole file; *pbMissing tells that there is none. Under the
  // lock it first removes the temporary files of writers that were killed
  // before their rename (without the lock, as when the folder is not there
  // yet, they stay).
  [[nodiscard]] bool Read(std::string* content, bool* pbMissing, std::string* error);

  // Makes the new content: pCurrent is nullptr when the file is still the
  // version this program holds, else the file's content now (empty when it
  // is gone), to which the program's own changes go.
  using Build = std::function<bool(const std::string* pCurrent, std::string* pContent, std::string* pError)>;
  // Replaces the file with what build makes. false with a message when the
  // lock stays held by another program (*pbBusy), the file cannot be read
  // or written, or build fails; the file is then as it was.
  [[nodiscard]] bool Replace(const Build& build, std::string* error, bool* pbBusy = nullptr);

 private:
  struct Stamp {
    bool bExists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    bool operator==(const Stamp&) const = default;
  };

  static Stamp StampOf(const struct stat& st);
  static Stamp StampOf(const std::string& path);
  // Reads the file as it is, with the stamp of what was read.
  [[nodiscard]] bool ReadNow(std::string* content, bool* pbMissing, Stamp* stamp, std::string* error) const;

  std::string m_path;
  std::string m_lockFolder;
  bool m_bHeld = false;  // the file is what this program holds...
  Stamp m_stamp;         // ...while it has this stamp
};

}  // namespace platform::host
