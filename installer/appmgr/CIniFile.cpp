/*
 * Splits .ini text into sections and their lines in a single pass, checking each line before
 * interpreting it. Parse consumes the input view from the front and copies what it keeps, so the
 * result does not depend on the caller's buffer. Any failure clears the sections, so no half-read
 * file is left behind. Find serves both callers looking for a section and Parse itself, which uses
 * it to refuse duplicates.
 */
#include "installer/appmgr/CIniFile.h"

#include <fmt/format.h>

#include "platform/Text.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// True when the line holds no control character but tabs and is UTF-8.
bool IsCleanText(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
  return platform::IsValidUtf8(line);
}

}  // namespace

bool CIniFile::Parse(std::string_view bytes, std::string_view sourceName, CIniFile* ini, std::string* error) {
  ini->sections.clear();
  int nLine = 0;
  // Captures nLine by reference, so the message carries the line reached at the time of the call.
  const auto fail = [&](std::string_view reason) {
    *error = fmt::format("{}:{}: {}", sourceName, nLine, reason);
    ini->sections.clear();
    return false;
  };
  if (bytes.size() > kMaxSize) return fail(fmt::format("larger than {} bytes", kMaxSize));
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  while (!bytes.empty()) {
    ++nLine;
    const size_t end = bytes.find('\n');
    std::string_view raw = bytes.substr(0, end);
    // A last line without a newline takes all that remains, which ends the loop.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // Must come before the text check, which would refuse the carriage return of a CRLF file as a
    // control character.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.size() > kMaxLine) return fail(fmt::format("line longer than {} bytes", kMaxLine));
    if (!IsCleanText(raw)) return fail("not UTF-8 text, or a control character");
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // A lone "[" fails here too, as its last character is not ']'. The substr below can
      // therefore count on at least two characters.
      if (line.back() != ']') return fail("a section line must end with ']'");
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) return fail("empty section name");
      if (ini->Find(name)) return fail(fmt::format("section [{}] appears twice", name));
      ini->sections.push_back({std::string(name), {}, nLine});
      continue;
    }
    if (ini->sections.empty()) return fail("a line before the first section");
    Line entry;
    entry.nLine = nLine;
    // Only the first '=' separates, so "Name = A=B" gives the key "Name" and the value "A=B".
    // Without one, substr takes the whole line as the key.
    const size_t equals = line.find('=');
    entry.bHasValue = equals != std::string_view::npos;
    entry.key = Trim(line.substr(0, equals));
    if (entry.bHasValue) entry.value = Trim(line.substr(equals + 1));
    // Blank lines were skipped above, so only a line starting with '=' gets here with an empty
    // key.
    if (entry.key.empty()) return fail("a value without a key");
    ini->sections.back().lines.push_back(std::move(entry));
  }
  return true;
}

// The pointer refers into the sections vector and is valid only until that vector changes.
const CIniFile::Section* CIniFile::Find(std::string_view name) const {
  for (const Section& section : sections)
    if (platform::EqualsNoCase(section.name, name)) return &section;
  return nullptr;
}
