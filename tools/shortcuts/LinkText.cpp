/*
 * Decodes, splits, builds and encodes shortcut text without touching any file. DecodeLinkBytes
 * yields UTF-16 text, which ParseLinkCommand cuts into a narrow and a wide target; offsets are
 * kept in UTF-16 units of the whole text, count prefix included.
 */
#include "tools/shortcuts/LinkText.h"

#include <fmt/format.h>

#include "platform/Text.h"

namespace {

constexpr char16_t kCountEnd = u'#';
constexpr char16_t kShellItemMark = u':';
constexpr char16_t kQuote = u'"';
// Places of the "#" after a count of one, two or three characters.
constexpr size_t kCountEnds[] = {1, 2, 3};
constexpr std::u16string_view kWideTargetEnds = u"\",?\n\r";

// Only the place of the "#" matters; the characters before it are not checked as digits. "12#\a"
// starts at 3, and text without a count at 0.
size_t CommandStart(std::u16string_view text) {
  for (size_t at : kCountEnds)
    if (text.size() > at && text[at] == kCountEnd) return at + 1;
  return 0;
}

size_t TargetEnd(std::u16string_view text, size_t from, bool bStopAtSpace) {
  for (size_t i = from; i < text.size(); ++i) {
    if (kWideTargetEnds.find(text[i]) != std::u16string_view::npos || (bStopAtSpace && text[i] == u' '))
      return i;
  }
  return text.size();
}

}  // namespace

std::string LinkCommand::Target() const { return platform::Utf16ToUtf8(strTarget); }

std::string LinkCommand::WideTarget() const { return platform::Utf16ToUtf8(strWideTarget); }

std::string LinkCommand::QuotedWideText() const {
  std::u16string fixed = strText.substr(0, nStart);
  fixed += kQuote;
  fixed += strWideTarget;
  fixed += strText.substr(nWideEnd);
  fixed += kQuote;
  return platform::Utf16ToUtf8(fixed);
}

LinkRead DecodeLinkBytes(std::string_view bytes, uint32_t codePage, std::u16string* pText) {
  pText->clear();
  // Measured before the cut at the first NUL, so a full buffer is too large even if its text is
  // short.
  if (bytes.size() >= kLinkFileLimit) return LinkRead::kTooLarge;
  *pText = platform::Utf8ToUtf16(platform::AnsiToUtf8(bytes.substr(0, bytes.find('\0')), codePage));
  return pText->size() < kShortestLinkText ? LinkRead::kTooSmall : LinkRead::kText;
}

LinkCommand ParseLinkCommand(std::u16string_view text) {
  LinkCommand command;
  command.strText = std::u16string(text);
  size_t p = CommandStart(text);
  if (p < text.size() && text[p] == kShellItemMark) {
    command.nStart = p;
    command.bShellItem = true;
    return command;
  }
  command.bQuoted = p < text.size() && text[p] == kQuote;
  if (command.bQuoted) ++p;
  command.nStart = p;
  // Without quotes, "7#\My App" gives nStart 2, the target "\My", the wide target "\My App" and
  // nWideEnd 9. In quotes both targets are the same.
  command.strTarget = std::u16string(text.substr(p, TargetEnd(text, p, !command.bQuoted) - p));
  command.nWideEnd = TargetEnd(text, p, false);
  command.strWideTarget = std::u16string(text.substr(p, command.nWideEnd - p));
  return command;
}

// The count includes both quotes: "\a b" becomes 6#"\a b".
std::string MakeLinkText(std::string_view target) {
  const std::string commandLine = "\"" + std::string(target) + "\"";
  return fmt::format("{}#{}", platform::Utf16Length(commandLine), commandLine);
}

bool EncodeLinkText(std::string_view text, uint32_t codePage, std::string* pBytes) {
  *pBytes = platform::Utf8ToAnsi(text, codePage);
  return pBytes->size() < kLinkFileLimit;
}
