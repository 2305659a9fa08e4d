#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// FAT images made, filled, listed, read and checked by the reference
// tools: mkfs.fat and fsck.fat (dosfstools) and mtools. Paths inside an
// image are written with '/' and without the leading "::/".
namespace fatimage {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline CommandResult Run(const std::string& command) {
  // mtools refuses images whose geometry it does not recognise without this.
  setenv("MTOOLS_SKIP_CHECK", "1", 1);
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string ImagePath(const std::string& path) { return Quote("::/" + path); }

// A temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "klemmick-fat-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(m_path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

inline void WriteHostFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A sparse image file of the given size in bytes.
inline void MakeSparseFile(const std::string& image, uint64_t bytes) {
  std::filesystem::remove(image);
  std::ofstream(image, std::ios::binary).close();
  std::filesystem::resize_file(image, bytes);
}

// Writes sector 0 of an image as a partition table with one partition
// (entry 0) of the given type; the rest of the image stays as it is.
inline void WritePartitionTable(const std::string& image, uint8_t type, uint32_t firstSector, uint32_t sectorCount) {
  uint8_t mbr[512] = {};
  mbr[446 + 4] = type;
  std::memcpy(mbr + 446 + 8, &firstSector, 4);
  std::memcpy(mbr + 446 + 12, &sectorCount, 4);
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  std::fstream(image, std::ios::binary | std::ios::in | std::ios::out).write(reinterpret_cast<char*>(mbr), sizeof mbr);
}

// Makes a sparse image of `bytes` bytes and a file system on it with
// mkfs.fat and the given options (such as "-F 16 -S 1024 -f 1").
inline CommandResult MakeImage(const std::string& image, uint64_t bytes, const std::string& mkfsOptions) {
  MakeSparseFile(image, bytes);
  return Run("mkfs.fat " + mkfsOptions + " " + Quote(image));
}

inline CommandResult MakeFolder(const std::string& image, const std::string& path) {
  return Run("mmd -i " + Quote(image) + " " + ImagePath(path));
}

inline CommandResult PutFile(const std::string& image, const std::string& path, const std::string& content) {
  TempFolder temp;
  const std::string host = temp.File("content");
  WriteHostFile(host, content);
  return Run("mcopy -i " + Quote(image) + " " + Quote(host) + " " + ImagePath(path));
}

// flags such as "+r +h" or "-a".
inline CommandResult SetAttributes(const std::string& image, const std::string& path, const std::string& flags) {
  return Run("mattrib -i " + Quote(image) + " " + flags + " " + ImagePath(path));
}

inline CommandResult SetLabel(const std::string& image, const std::string& label) {
  return Run("mlabel -i " + Quote(image) + " " + Quote("::" + label));
}

// A file's bytes as mcopy reads them; nullopt when mtools cannot read it.
inline std::optional<std::string> ReadFile(const std::string& image, const std::string& path) {
  TempFolder temp;
  const std::string host = temp.File("content");
  if (Run("mcopy -n -i " + Quote(image) + " " + ImagePath(path) + " " + Quote(host)).exitCode != 0)
    return std::nullopt;
  return ReadHostFile(host);
}

// fsck.fat in check-only mode: exit code 0 means a clean file system.
inline CommandResult Check(const std::string& image) { return Run("fsck.fat -n " + Quote(image)); }

// One entry as mdir lists it.
struct ListedEntry {
  std::string folder;     // "" for the root, "A/B" below it
  std::string name;       // the long name, else the short name ("abc.txt")
  std::string shortName;  // "LONGFI~1.TXT", in the case mdir shows
  bool directory = false;
  uint64_t size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// Every entry of the image, hidden ones included, from `mdir -/ -a`.
inline std::vector<ListedEntry> ListTree(const std::string& image) {
  const CommandResult result = Run("mdir -/ -a -i " + Quote(image) + " ::/");
  std::vector<ListedEntry> entries;
  std::istringstream lines(result.output);
  std::string line;
  std::string folder;
  bool inFolder = false;
  const std::string header = "Directory for ::/";
  while (std::getline(lines, line)) {
    if (line.rfind("Total files listed", 0) == 0) break;
    if (line.rfind(header, 0) == 0) {
      folder = line.substr(header.size());
      inFolder = true;
      continue;
    }
    // Entry lines start with the short name; totals and banners with spaces.
    if (!inFolder || line.size() < 12 || line[0] == ' ' || line.rfind(". ", 0) == 0 || line.rfind(".. ", 0) == 0)
      continue;
    ListedEntry entry;
    entry.folder = folder;
    auto trim = [](std::string text) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    const std::string base = trim(line.substr(0, 8));
    const std::string ext = trim(line.substr(9, 3));
    entry.shortName = ext.empty() ? base : base + "." + ext;
    std::istringstream fields(line.substr(12));
    std::string size, date, time;
    fields >> size >> date >> time;
    entry.directory = size == "<DIR>";
    entry.size = entry.directory ? 0 : std::stoull(size);
    std::sscanf(date.c_str(), "%d-%d-%d", &entry.year, &entry.month, &entry.day);
    std::sscanf(time.c_str(), "%d:%d", &entry.hour, &entry.minute);
    const size_t timeEnd = line.find(time, 12 + line.substr(12).find(date) + date.size()) + time.size();
    entry.name = line.size() > timeEnd + 2 ? line.substr(timeEnd + 2) : entry.shortName;
    entries.push_back(entry);
  }
  return entries;
}

// The attribute letters ("A", "R", "H", "S") of every entry, by path,
// from `mattrib -/`.
inline std::map<std::string, std::string> ListAttributes(const std::string& image) {
  const CommandResult result = Run("mattrib -/ -i " + Quote(image) + " ::/");
  std::map<std::string, std::string> attributes;
  std::istringstream lines(result.output);
  std::string line;
  const std::string marker = "::/";
  while (std::getline(lines, line)) {
    const size_t at = line.find(marker);
    if (at == std::string::npos || at + marker.size() >= line.size()) continue;
    std::string letters;
    for (size_t i = 0; i < at; ++i)
      if (line[i] != ' ') letters += line[i];
    attributes[line.substr(at + marker.size())] = letters;
  }
  return attributes;
}

}  // namespace fatimage
