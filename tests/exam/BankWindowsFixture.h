#pragma once

// The main frame with the question bank's windows besides the examination's, shown and active, a
// ticket of three questions over a section whose document is stored in the database, and no help
// file to open.

#include "ExamFixture.h"

#include "bank/BankWindows.h"
#include "platform/core/Globals.h"

#include <QApplication>

#include <string>

namespace examtest {

class BankWindowsExamTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        registerBankWindows();
        runFrameSetups(*frame);
        rows = makeTicket(3, 3);
        execStatement("UPDATE razdel_rec SET file = '_db' WHERE id = " + std::to_string(rows.section));
        frame->show();
        QApplication::setActiveWindow(frame.get());
        appGlobals().helpFile = "no-such-help.chm";
    }
    void TearDown() override
    {
        appGlobals().helpFile = helpFile;
        ExamTest::TearDown();
    }

    sesstest::TicketRows rows;

private:
    const std::string helpFile = appGlobals().helpFile;
};

// The row of a list whose item data is id; -1 when none is.
inline int rowWithData(const CListCtrl& list, long long id)
{
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (static_cast<long long>(list.GetItemData(r)) == id)
            return r;
    return -1;
}

}  // namespace examtest
