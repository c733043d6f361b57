#pragma once

// Registers the shell's own windows that the main frame opens through its openers: the settings
// sheet and database export and import.
void registerShellWindows();
