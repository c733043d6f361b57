#pragma once

// An examination test under a real window manager (the suite runs on a virtual display with
// openbox): skipped where none runs; the main window shown, managed and settled before the test,
// and the session a test signed in closed after it.

#include "ExamFixture.h"

#include "data/DbConnection.h"
#include "shell/VEZAdmin.h"
#include "support_qt/WmDesk.h"

#include <QTest>

#include <string>

namespace examtest {

class ExamWmTest : public ExamTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        ExamTest::SetUp();
        frame->setGeometry(0, 0, 1100, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
        wmdesk::settle();
    }
    void TearDown() override
    {
        if (!wmdesk::skipReason().empty())
            return;
        dbConnection().setRoundTripObserver(nullptr);
        VEZAdmin::getInstance().closeSession();
        ExamTest::TearDown();
    }
};

}  // namespace examtest
