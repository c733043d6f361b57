#pragma once

// Registers the question bank's windows (question editor and viewer, section lists, specialities,
// tickets and kits) with the main frame's start-up.
void registerBankWindows();
