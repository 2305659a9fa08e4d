#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QApplication>

// The wizard needs one QApplication, rendered offscreen. The test process
// adopts the programs that the installer started and left running, so
// that a test can wait for them to end.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
