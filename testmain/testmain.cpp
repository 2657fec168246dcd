// Entry point of every test executable: a QApplication on the offscreen platform, so
// that tests of windows and of plain code run alike on a machine without a display. The
// windows keep the keyboard habits the program gives them.
#include "platform/teclado.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    teclado::instala(&app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
