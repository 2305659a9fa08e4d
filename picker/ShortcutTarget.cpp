/*
 * Turns a shortcut's text into a path: the file is read in one go and converted to UTF-8, the
 * count prefix is skipped, and the command line is cut where its program part ends.
 */
#include "picker/ShortcutTarget.h"

#include <algorithm>

#include "platform/Device.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace {

// A shortcut is a short text: an optional character count of one to three
// digits, "#", then the command line of the target.
constexpr size_t kMaxShortcutBytes = 511;
constexpr size_t kMaxCountDigits = 3;
constexpr size_t kMaxTargetChars = 260;
constexpr char kCountEnd = '#';
constexpr char kShellItemMark = ':';
constexpr char kQuote = '"';
constexpr std::string_view kUnquotedEnd = " \r\n";
constexpr std::string_view kQuotedEnd = "\"\r\n";

bool ReadShortcutText(std::string_view path, std::string* text) {
  platform::File file;
  if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting)) return false;
  // One byte beyond the limit, so that a longer file shows up as 512 bytes read and is refused
  // instead of being cut silently.
  std::string bytes(kMaxShortcutBytes + 1, '\0');
  size_t done = 0;
  if (!file.Read(bytes.data(), bytes.size(), &done) || done > kMaxShortcutBytes) return false;
  bytes.resize(std::min(done, bytes.find('\0')));
  *text = platform::AnsiToUtf8(bytes, platform::Device::AnsiCodePage());
  return true;
}

// "15#\a.exe" gives 3. Only indexes 0 to 3 are tried, so a "#" after four characters counts as
// part of the command.
size_t CommandLineStart(std::string_view text) {
  for (size_t i = 0; i <= kMaxCountDigits && i < text.size(); ++i) {
    if (text[i] == kCountEnd) return i + 1;
  }
  return 0;
}

}  // namespace

bool ReadShortcutTarget(std::string_view path, std::string* target) {
  std::string text;
  if (!ReadShortcutText(path, &text)) return false;
  std::string_view command = std::string_view(text).substr(CommandLineStart(text));
  command = command.substr(0, kMaxTargetChars);
  if (command.empty() || command.front() == kShellItemMark) return false;
  const bool bQuoted = command.front() == kQuote;
  if (bQuoted) command.remove_prefix(1);
  *target = std::string(command.substr(0, command.find_first_of(bQuoted ? kQuotedEnd : kUnquotedEnd)));
  return !target->empty();
}
