// One application object per test program, offscreen (set on the tests by CMake).
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/qt/ChmFile.h"
#include "support_qt/ModalSeamListener.h"

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    // started as the help reader's child by a test that asks for a fresh process image
    if (runHelpReaderChild(argc, argv))
        return 0;
    // the tests print to files and to printers they set up themselves, never on a printer of this
    // machine: the print system they reach has no queues, so none is their default
    ::setenv("CUPS_SERVER", "/nonexistent/vez-tests-have-no-print-server", 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
    QApplication app(argc, argv);
    // numbers in files and statements never follow the user's locale
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalSeamListener);
    return RUN_ALL_TESTS();
}
