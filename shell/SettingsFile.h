#pragma once

// The settings file "vez.ini" in the program folder: read once at start-up into the program-wide
// values (appGlobals()), created with full paths when it is missing; afterwards written only when
// the user confirms another database server.

#include <filesystem>
#include <string>

// The database account of section DBServer (beside Address, which goes to appGlobals()).
struct DbAccountSettings {
    std::string user = "rlpht";
    std::string password = "fendak";
    int port = 3170;
};

// What readIniSettings read last (the defaults before).
DbAccountSettings& dbAccountSettings();

// Reads "vez.ini" of the folder into appGlobals() and dbAccountSettings(), creating the file
// (readable by its owner alone) with its defaults first when it is missing. A missing key keeps the
// value's current content; a file that cannot be created leaves every value as it is.
void readIniSettings(const std::filesystem::path& programFolder);

// Makes the address the program-wide server address and, when the folder's "vez.ini" exists, writes
// it there (DBServer/Address), changing nothing else in the file.
void setDbServerAddress(const std::string& address, const std::filesystem::path& programFolder);
// The same for the executable's folder: the form the data model's hook takes.
void setDbServerAddress(const std::string& address);
