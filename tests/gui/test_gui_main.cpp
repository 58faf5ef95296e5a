// The entry of the window tests: one QApplication per binary, offscreen unless told otherwise, in the C locale
// whatever the environment says, since the window takes its time and list separators and its label order from
// the locale and the tests expect the C locale's ":", "," and order (a test that wants another locale sets it).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
