#pragma once

// Gives the data model the shell's language texts and message boxes (the data model's hooks).
// Boxes show on the user-interface thread only; elsewhere they read as OK.
// The start-up calls it once the language library is loaded; the other hooks stay as they are.
void installShellDataHooks();
