#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/TestDevice.h"
#include "ui/frame/CWizardPage.h"

// A copy of the demo device, open while the object lives. The demo itself
// is made once per run and copied for every test, so tests may write to
// their cards.
class DemoDevice : public TestDevice {
 public:
  DemoDevice() {
    EXPECT_TRUE(platform::host::HostDevice::Close());
    const std::filesystem::path& demo = Demo();
    std::filesystem::remove_all(Folder());
    std::filesystem::copy(demo, Folder(), std::filesystem::copy_options::recursive);
    Open();
  }

  // Reopens the device with a screen of the given size.
  void SetScreen(int nWidth, int nHeight) {
    const platform::host::DeviceFolder folder(Folder().string());
    platform::host::DeviceDescription description;
    std::string error;
    EXPECT_TRUE(platform::host::HostDevice::Close());
    ASSERT_TRUE(folder.LoadDescription(&description, &error)) << error;
    description.dwScreenWidth = static_cast<uint32_t>(nWidth);
    description.dwScreenHeight = static_cast<uint32_t>(nHeight);
    ASSERT_TRUE(folder.SaveDescription(description, &error)) << error;
    Open();
  }

  // The image file of a demo card ("card1.img" behind a partition table,
  // "card2.img" over the whole card).
  std::string CardImage(const char* name) const {
    return (Folder() / platform::host::DeviceFolder::kCardsFolder / name).string();
  }

  // Reopens the device with a demo card that no one may write.
  void MakeCardReadOnly(const char* name) {
    ASSERT_TRUE(platform::host::HostDevice::Close());
    std::filesystem::permissions(CardImage(name),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    Open();
  }

 private:
  struct DemoFolder {
    DemoFolder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "klemmick-demo-XXXXXX").string();
      if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
      path = std::filesystem::path(pattern) / "demo";
      std::string error;
      if (!platform::host::DeviceFactory::CreateDemo(path.string(), KLEMMICK_RESOURCES, &error))
        ADD_FAILURE() << "demo device: " << error;
    }
    ~DemoFolder() { std::filesystem::remove_all(path.parent_path()); }
    std::filesystem::path path;
  };

  static const std::filesystem::path& Demo() {
    static const DemoFolder demo;
    return demo.path;
  }
};

// Plays the user of a chain of modal pages. Each step is offered the page
// on top, again and again, until it returns true: it has ended the page
// (tapped Next, Back or Cancel). A page no step expects, or a step that
// never ends its page, fails the test and cancels the page, so a broken
// chain cannot hang the run.
class PageScript {
 public:
  using Step = std::function<bool(QWidget* pPage)>;

  explicit PageScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
    m_timer.setInterval(kPollInterval);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
    m_clock.start();
  }

  bool Done() const { return m_next == m_steps.size(); }

  // A step for a page of class Page: act returns true once it ended it.
  template <typename Page>
  static Step On(std::function<bool(Page&)> act) {
    return [act = std::move(act)](QWidget* pPage) {
      auto* page = qobject_cast<Page*>(pPage);
      if (page) return act(*page);
      ADD_FAILURE() << "expected " << Page::staticMetaObject.className() << ", got "
                    << pPage->metaObject()->className();
      if (auto* dialog = qobject_cast<QDialog*>(pPage)) dialog->done(kPageCancel);
      return true;
    };
  }

 private:
  static constexpr int kPollInterval = 10;
  static constexpr int kStepLimit = 30000;

  void Poll() {
    QWidget* pTop = QApplication::activeModalWidget();
    if (!pTop || pTop == m_ended) return;
    if (Done()) {
      ADD_FAILURE() << "unexpected page " << pTop->metaObject()->className();
      End(pTop);
      return;
    }
    if (m_steps[m_next](pTop)) {
      m_ended = pTop;
      ++m_next;
      m_clock.restart();
    } else if (m_clock.elapsed() > kStepLimit) {
      ADD_FAILURE() << "step " << m_next << " did not end its page";
      End(pTop);
      ++m_next;
    }
  }

  void End(QWidget* pPage) {
    m_ended = pPage;
    if (auto* dialog = qobject_cast<QDialog*>(pPage)) dialog->done(kPageCancel);
  }

  std::vector<Step> m_steps;
  size_t m_next = 0;
  QPointer<QWidget> m_ended;
  QTimer m_timer;
  QElapsedTimer m_clock;
};
