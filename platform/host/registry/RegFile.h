#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The .reg text form of the registry ("Windows Registry Editor Version 5.00"
// and the older "REGEDIT4"): parsing into a list of operations, and writing.
//
// Read: UTF-8 with or without BOM, UTF-16LE with BOM; CRLF or LF line ends.
// A REGEDIT4 file that is not valid UTF-8 is read as ANSI text, and in a
// REGEDIT4 file the bytes of hex(1), hex(2) and hex(7) values are ANSI
// strings that become UTF-16LE. Sections "[ROOT\path]" and "[-ROOT\path]";
// values "@=" and "\"name\"=" (escapes \\ and \") with a quoted string,
// "-" (delete), dword:xxxxxxxx, hex:.. or hex(N):.. (backslash line
// continuations); comment lines start with ';'.
//
// Write: UTF-8 without BOM, LF line ends, version 5.00.
namespace platform::host {

// Root index 0..3: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_USERS (the order of the predefined handles 0x80000000..3).
constexpr int kRegRootCount = 4;
const char* RegRootName(int root);       // "HKEY_LOCAL_MACHINE"
const char* RegRootShortName(int root);  // "HKLM", also the hive's file name
// Long or short name, without regard to case; -1 when unknown.
int RegRootFromName(std::string_view name);

// How many levels below its root a key may lie. The registry reaches a key
// by its whole path and writes every key with it, so the work on a chain of
// keys grows with the square of its depth: a single line of a 64 KB file
// could otherwise nest 30,000 keys and keep a scan busy for hours.
constexpr size_t kMaxRegKeyDepth = 512;

// One step of a .reg file, in file order.
struct RegOperation {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue };
  Kind kind = kCreateKey;
  int root = 0;
  std::vector<std::string> path;  // key names below the root; empty = the root
  std::string name;               // value name ("" = default value)
  uint32_t type = 0;
  std::vector<uint8_t> data;
  int line = 0;  // line of the section or value in the file
};

// Parses a whole .reg file. On failure returns false with
// "sourceName:line: reason" in error and leaves ops empty.
[[nodiscard]] bool ParseRegFile(std::string_view bytes, std::string_view sourceName, std::vector<RegOperation>* ops,
                                std::string* error, uint32_t ansiCodePage = 1252);

// Writing: the header (with the blank line after it), then per key its
// section line, its values and a blank line.
std::string RegFileHeader();
void AppendRegSection(std::string& out, int root, const std::vector<std::string>& path);
void AppendRegValue(std::string& out, std::string_view name, uint32_t type, const uint8_t* data, size_t size);
void EndRegSection(std::string& out);

// True when a name can be written to and read back from a .reg file
// (no NUL, CR or LF; a key name also no backslash and not empty).
bool IsValidRegKeyName(std::string_view name);
bool IsValidRegValueName(std::string_view name);

}  // namespace platform::host
