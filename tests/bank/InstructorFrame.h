#pragma once

// A real main frame as the instructor works in it: the document templates and the bank's windows
// registered, the frame's set-ups run, the instructor logged in.

#include "bank/BankWindows.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"
#include "shell/VEZAdmin.h"

#include <gtest/gtest.h>

#include <memory>

inline void openInstructorFrame(std::unique_ptr<CMainFrame>& main)
{
    registerDocTemplates();
    clearFrameSetups();
    registerBankWindows();
    main = std::make_unique<CMainFrame>(nullptr, false);
    ASSERT_TRUE(main->create());
    runFrameSetups(*main);
    ASSERT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 0);
}
