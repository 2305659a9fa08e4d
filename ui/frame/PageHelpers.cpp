#include "ui/frame/PageHelpers.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

#include "app/Lifecycle.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"

namespace {

constexpr const char* kHelpFolder = "Help";

int g_nWaitNesting = 0;

// Notes a quit request while a long operation pumps events on its own,
// so the operation can stop and leave the request to the main loop.
class QuitWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == QEvent::Quit) m_bQuit = true;
    return false;
  }
  bool m_bQuit = false;
};

QuitWatcher& Watcher() {
  static QuitWatcher* watcher = [] {
    auto* w = new QuitWatcher;
    w->setParent(qApp);
    qApp->installEventFilter(w);
    return w;
  }();
  return *watcher;
}

}  // namespace

std::string LoadPageText(uint32_t nID) { return platform::CutUtf16(LoadStringText(nID), kMaxPageText); }

void BeginWait() {
  if (g_nWaitNesting++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndWait() {
  if (g_nWaitNesting == 0) return;
  if (--g_nWaitNesting == 0) QApplication::restoreOverrideCursor();
}

void ResetWaitCursor() {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  g_nWaitNesting = 0;
}

int WaitNesting() { return g_nWaitNesting; }

int PumpOneMessage() {
  QuitWatcher& watcher = Watcher();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (!watcher.m_bQuit) return 1;
  // The loops were already told to exit; the request needs no repeating.
  watcher.m_bQuit = false;
  return 0;
}

// The host has no device help viewer; the document goes to the shell,
// which opens it with the host's viewer for its type. The topic travels
// as the parameter, since an anchor is not part of a file name.
void OpenHelp(std::string_view fileName, std::string_view topic) {
  const std::string path = FormatText("%s\\%s\\%s", ApplicationFolder(), kHelpFolder, std::string(fileName));
  if (platform::FileSystem::GetAttributes(path) == platform::kInvalidFileAttributes) return;
  // The viewer tells the user itself when it cannot show the file.
  (void)platform::Shell::Execute("open", path, topic);
}
