/*
 * Keeps one error number per thread and turns error numbers into readable text. SetLastErrorCode
 * overwrites the calling thread's number and LastErrorCode returns it without clearing it, so a
 * caller has to read it before another call on that thread stores a new one. ErrorCodeText does
 * not look at the stored number: it describes whatever code it is given, from a fixed table that
 * the threads share.
 */
#include "platform/LastError.h"

#include <fmt/format.h>

#include <map>

#include "platform/ErrorCodes.h"

namespace platform {

namespace {

// A new thread starts at kErrorSuccess, and a failure recorded on one thread is invisible to the
// others, so the number must be read on the thread that made the failing call.
thread_local uint32_t t_lastError = kErrorSuccess;

const std::map<uint32_t, const char*>& ErrorTexts() {
  // Built once, on the first call, even if threads race for it; being const afterwards, it is
  // searched without a lock.
  static const std::map<uint32_t, const char*> texts = {
      {kErrorSuccess, "The operation completed successfully."},
      {kErrorInvalidFunction, "Incorrect function."},
      {kErrorFileNotFound, "The system cannot find the file specified."},
      {kErrorPathNotFound, "The system cannot find the path specified."},
      {kErrorAccessDenied, "Access is denied."},
      {kErrorInvalidHandle, "The handle is invalid."},
      {kErrorNotEnoughMemory, "Not enough storage is available to process this command."},
      {kErrorInvalidData, "The data is invalid."},
      {kErrorNotSameDevice, "The system cannot move the file to a different disk drive."},
      {kErrorNoMoreFiles, "There are no more files."},
      {kErrorNotReady, "The device is not ready."},
      {kErrorWriteFault, "The system cannot write to the specified device."},
      {kErrorReadFault, "The system cannot read from the specified device."},
      {kErrorGenFailure, "A device attached to the system is not functioning."},
      {kErrorSharingViolation,
       "The process cannot access the file because it is being used by another process."},
      {kErrorHandleEof, "Reached the end of the file."},
      {kErrorNotSupported, "The request is not supported."},
      {kErrorDevNotExist, "The specified network resource or device is no longer available."},
      {kErrorFileExists, "The file exists."},
      {kErrorInvalidParameter, "The parameter is incorrect."},
      {kErrorDiskFull, "There is not enough space on the disk."},
      {kErrorInsufficientBuffer, "The data area passed to a system call is too small."},
      {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
      {kErrorDirNotEmpty, "The directory is not empty."},
      {kErrorBadPathname, "The specified path is invalid."},
      {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
      {kErrorMoreData, "More data is available."},
      {kErrorNoMoreItems, "No more data is available."},
      {kErrorNotFound, "Element not found."},
      {kErrorFileCorrupt, "The file or directory is corrupted and unreadable."},
      {kErrorDiskCorrupt,
       "The disk structure is corrupted: its clusters are shared with another file. Check the card with a disk "
       "check first."},
  };
  return texts;
}

}  // namespace

void SetLastErrorCode(uint32_t code) { t_lastError = code; }

uint32_t LastErrorCode() { return t_lastError; }

// The number is printed in decimal when the table has no entry: if 9999 is missing, the result is
// "Unknown error 9999."
std::string ErrorCodeText(uint32_t code) {
  auto it = ErrorTexts().find(code);
  if (it != ErrorTexts().end()) return it->second;
  return fmt::format("Unknown error {}.", code);
}

}  // namespace platform
