/*
 * Moves shortcut text between files and memory, leaving all parsing and code page work to the
 * LinkText functions. Reading goes from raw bytes to decoded text to the parsed target; writing
 * encodes first and touches the file only when the result fits.
 */
#include "tools/shortcuts/LinkFile.h"

#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Memory.h"

LinkRead ReadLinkText(std::string_view path, std::u16string* pText) {
  pText->clear();
  platform::File file;
  if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting)) return LinkRead::kCannotOpen;
  void* buffer = platform::Memory::Allocate(kLinkFileLimit);
  if (!buffer) return LinkRead::kNoMemory;
  size_t done = 0;
  // Asking for kLinkFileLimit bytes is enough to judge any size: a longer file fills the buffer,
  // and DecodeLinkBytes rejects that many as too large.
  const bool bRead = file.Read(buffer, kLinkFileLimit, &done);
  const std::string bytes(static_cast<const char*>(buffer), bRead ? done : 0);
  // The bytes are copied out: a block that cannot be given back costs
  // memory, not the answer, and this reader has no log to tell it to.
  (void)platform::Memory::Free(buffer);
  if (!bRead) return LinkRead::kCannotOpen;
  return DecodeLinkBytes(bytes, platform::Device::AnsiCodePage(), pText);
}

LinkRead ReadLinkTarget(std::string_view path, std::string* pTarget) {
  pTarget->clear();
  std::u16string text;
  const LinkRead result = ReadLinkText(path, &text);
  if (result != LinkRead::kText) return result;
  const LinkCommand command = ParseLinkCommand(text);
  if (!command.bShellItem) *pTarget = command.Target();
  return result;
}

bool WriteLinkText(std::string_view path, std::string_view text) {
  std::string bytes;
  if (!EncodeLinkText(text, platform::Device::AnsiCodePage(), &bytes)) {
    // No platform call has failed here, so the error code is set by hand.
    platform::SetLastErrorCode(platform::kErrorInvalidParameter);
    return false;
  }
  return platform::FileSystem::WriteFileAtomically(path, bytes.data(), bytes.size());
}
