#include "tools/cleanup/ProtectedPaths.h"

#include "app/AppLog.h"
#include "app/Lifecycle.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"

namespace {

constexpr size_t kShortestFolder = 2;  // "\" and below would be everything

}  // namespace

CProtectedPaths::CProtectedPaths() : m_strProgram(ProgramPath()), m_strLogFile(AppLogPath()) {
  const std::string folder = ApplicationFolder();
  if (folder.size() >= kShortestFolder) m_strProgramFolder = folder;
}

bool CProtectedPaths::Contains(std::string_view path) const {
  if (!m_strProgramFolder.empty() && CFSUtil::PathMatch(path, m_strProgramFolder, true)) return true;
  return platform::EqualsNoCase(path, m_strProgram) || platform::EqualsNoCase(path, m_strLogFile);
}
