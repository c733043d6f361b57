#pragma once

// Every Qt test program answers modal dialogs through the modal seam and popup menus through the
// popup seam: a test queues its answers (modal::queueAnswer, popupmenu::queueAnswer); a run with
// nothing queued fails the running test at once, and answers a test left unused fail it at its
// end. The queues are emptied after every test.

#include "platform/qt/ModalSeam.h"
#include "platform/qt/PopupMenuSeam.h"

#include <gtest/gtest.h>

class ModalSeamListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        modal::enableAnswers([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const QString& unused : modal::takeUnusedAnswers())
            ADD_FAILURE() << "modal answer never used: " << unused.toStdString();
        for (const QString& unused : popupmenu::takeUnusedAnswers())
            ADD_FAILURE() << unused.toStdString() << " never used";
    }
};
