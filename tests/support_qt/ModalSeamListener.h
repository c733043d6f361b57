#pragma once

// Every Qt test program answers modal dialogs through the modal seam: a test queues its answers
// (modal::queueAnswer); a modal run with nothing queued fails the running test at once, and
// answers a test left unused fail it at its end. The queue is emptied after every test.

#include "platform/qt/ModalSeam.h"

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
    }
};
