#pragma once

#include <string>

#include "platform/FileSystem.h"

// Receives the entries of a folder walk (CFSUtil::EnumerateFS). folder is
// the folder being listed as the walk was given it, without the mask.
// Returning false ends the listing of that folder only; the enclosing
// folder goes on with its next entry.
class IEnumFS {
 public:
  virtual ~IEnumFS() = default;
  [[nodiscard]] virtual bool EnumItemFS(const platform::FindData& data, const std::string& folder) = 0;
  // Whether EnumItemFS reads more of an entry than its name and attributes
  // (its size, times or identity). brief holds those two alone; an entry
  // not wanted may reach EnumItemFS brief too (see platform::FindDetail),
  // which spares the walk a look at it. Asked of a folder's entries before
  // the first of them is handed out, in no particular order, so the answer
  // may not depend on what EnumItemFS has seen. Every entry in full unless
  // overridden.
  virtual bool WantsDetails(const platform::FindData& /*brief*/, const std::string& /*folder*/) { return true; }
  // A folder of the walk that could not be read in full (too deep to list,
  // not listable, or met again under another name): whatever lies in it
  // was not handed out.
  virtual void OnFolderNotRead(const std::string& /*path*/) {}
};
