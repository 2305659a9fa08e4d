#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text of the device's shortcut (.lnk) file: a short text in the ANSI
// code page, ending at the first NUL or after 511 bytes. An optional
// character count of one to three characters and a "#" come before the
// command line; a ":" first on the command line marks a shell item that is
// not a file. A command line that starts with a double quote names its
// target in quotes; otherwise the target ends at the first space.
//
// Pure text work, without the device: the application manager on the
// desktop writes its shortcuts with it too. LinkFile reads and writes the
// files on the device.

// Files of this many bytes or more are not shortcuts.
constexpr size_t kLinkFileLimit = 512;
// Texts shorter than this many characters are not shortcuts.
constexpr size_t kShortestLinkText = 4;

enum class LinkRead {
  kText,        // the text was read
  kCannotOpen,  // the file cannot be opened for reading
  kNoMemory,    // no buffer for the text
  kTooLarge,    // kLinkFileLimit bytes or more
  kTooSmall,    // fewer than kShortestLinkText characters
};

// The parts of a shortcut's text, in UTF-16 units as the text counts them.
struct LinkCommand {
  std::u16string strText;
  size_t nStart = 0;        // where the command line starts (after a quote, if any)
  bool bShellItem = false;  // ":" at the start: no file to look for
  bool bQuoted = false;
  // The target ends at a space (unquoted), a double quote, ",", "?", a line
  // break or the end; the wide target also takes in spaces.
  std::u16string strTarget;
  std::u16string strWideTarget;
  size_t nWideEnd = 0;  // where the wide target ended

  // The text with the wide target put in double quotes: what the text
  // would be had its author quoted a target that holds spaces.
  std::string QuotedWideText() const;
  std::string Target() const;
  std::string WideTarget() const;
};

// The text of a shortcut's bytes (at most kLinkFileLimit of them) in a code
// page: kText, kTooLarge or kTooSmall.
LinkRead DecodeLinkBytes(std::string_view bytes, uint32_t codePage, std::u16string* pText);
LinkCommand ParseLinkCommand(std::u16string_view text);

// The text of a shortcut that starts target: the command line's length in
// characters, "#", and the target in double quotes, so that a target with
// spaces is read whole.
std::string MakeLinkText(std::string_view target);
// A shortcut's text as the bytes of its file in a code page; false when
// they would take kLinkFileLimit bytes or more, which no reader takes for
// a shortcut.
[[nodiscard]] bool EncodeLinkText(std::string_view text, uint32_t codePage, std::string* pBytes);
