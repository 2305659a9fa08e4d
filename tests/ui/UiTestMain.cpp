#include <QApplication>

#include <gtest/gtest.h>

// Widgets need one QApplication for the whole run; tests create their
// windows on this thread and render them offscreen. Test discovery runs
// the program without the test environment, so headless is the default.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
