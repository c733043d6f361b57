#pragma once

#include <string>

// Program-wide constants and the values the start-up fills (initial values as the program has
// always had them). Owners of other global objects keep them beside their own code.

inline constexpr const char kObsoleteRussianKitName[] =
    "\xC2\xF1\xE5 \xE1\xE8\xEB\xE5\xF2\xFB (\xE1\xE5\xE7 \xF3\xF7\xE5\xF2\xE0 \xED\xE0\xE1\xEE\xF0\xE0)";  // 1251
inline constexpr const char kObsoleteEnglishKitName[] = "All tickets (without choice of the kit)";
inline constexpr const char kInitialKitName[] = "__INITIAL_SET__";
inline constexpr const char kSettingsFileName[] = "vez.ini";

struct AppGlobals {
    std::string learnFolder = "Learn";
    std::string learnTreeFile = "study.tre";
    std::string helpFile = "vezhelp.chm";
    std::string studybookFile = "NOT_SET";
    std::string splashFlashFile = "splash.swf";
    bool splashPlayCycle = false;
    int splashWidth = 400;
    int splashHeight = 200;
    std::string dbServerAddress = "NOT_SET";
    std::string mainSpecialities = "NOT_SET";
    std::string installCheckFolder;
    int languageId = 1049;
    std::string languageLibraryPath;
    bool ticketEditorOpen = false;
};

// The one set of program-wide values.
AppGlobals& appGlobals();
// Puts every value back to its initial value (tests).
void resetAppGlobals();
