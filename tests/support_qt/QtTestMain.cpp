// One application object per test program, offscreen (set on the tests by CMake).
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/qt/ChmFile.h"
#include "support_qt/ModalSeamListener.h"

#include <clocale>

int main(int argc, char** argv)
{
    // started as the help reader's child by a test that asks for a fresh process image
    if (runHelpReaderChild(argc, argv))
        return 0;
    QApplication app(argc, argv);
    // numbers in files and statements never follow the user's locale
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalSeamListener);
    return RUN_ALL_TESTS();
}
