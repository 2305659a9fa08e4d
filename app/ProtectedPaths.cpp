#include "app/ProtectedPaths.h"

#include "app/AppLog.h"
#include "app/Lifecycle.h"
#include "platform/DevicePath.h"
#include "platform/Text.h"

namespace {

using platform::DevicePath;

std::string Canonical(std::string_view path) {
  return DevicePath::CanonicalOrEmpty(path, DevicePath::Relative::kFromRoot);
}

}  // namespace

CProtectedPaths::CProtectedPaths()
    : m_strProgram(Canonical(ProgramPath())), m_strLogFile(Canonical(AppLogPath())) {
  // "\" would be everything.
  const std::string folder = Canonical(ApplicationFolder());
  if (folder != "\\") m_strProgramFolder = folder;
}

// A path that names nothing (it climbs above the root) is kept too. The
// paths of a walk are canonical already, and are not copied.
bool CProtectedPaths::Contains(std::string_view given) const {
  std::string canonical;
  if (!DevicePath::IsCanonical(given)) {
    canonical = Canonical(given);
    if (canonical.empty()) return true;
  }
  const std::string_view path = canonical.empty() ? given : canonical;
  if (!m_strProgramFolder.empty() && DevicePath::PathMatch(path, m_strProgramFolder, true)) return true;
  return (!m_strProgram.empty() && platform::EqualsNoCase(path, m_strProgram)) ||
         (!m_strLogFile.empty() && platform::EqualsNoCase(path, m_strLogFile));
}
