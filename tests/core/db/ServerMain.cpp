// The client/server group runs the module's windows too, so it has an application object and
// an event loop like the module itself. Its windows are never painted on a screen: the group
// runs offscreen also where CTest lists its cases.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
