/*
 * Holds setup functions in one process-wide list, created on first use, which keeps them in the
 * order added, skips empty ones, and later calls each with the frame or forgets them all.
 */
#include "shell/FrameSetup.h"

#include <vector>

namespace {

std::vector<FrameSetup>& setups()
{
    static std::vector<FrameSetup> list;
    return list;
}

} // namespace

void addFrameSetup(FrameSetup setup)
{
    if (setup)
        setups().push_back(std::move(setup));
}

void runFrameSetups(CMainFrame& frame)
{
    for (const auto& setup : setups())
        setup(frame);
}

void clearFrameSetups()
{
    setups().clear();
}
