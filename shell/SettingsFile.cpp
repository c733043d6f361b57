/*
 * Reads the program's settings file in the program folder into the application globals and the
 * database account. The file is created with default entries when it does not exist.
 * setDbServerAddress changes the global address at once and rewrites the address in the file only
 * when that file is a regular file. The globals hold the file's values only after readIniSettings
 * has run.
 */
#include "shell/SettingsFile.h"

#include "platform/core/Globals.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramFolder.h"

#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder as text ending in "/", so names are joined by plain concatenation.
std::string folderText(const fs::path& folder)
{
    // "/opt/app" becomes "/opt/app/". An empty folder stays empty, so joined names become relative
    // paths.
    std::string text = folder.string();
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

// An empty file readable by its owner alone; false when it could not be made.
bool createEmpty(const fs::path& path)
{
    // O_EXCL makes the open fail when the file already exists, so an existing file is never
    // truncated. The owner-only mode applies only to the new file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void writeDefaults(IniFile& ini, const std::string& folder)
{
    ini.setString("Paths", "Learn", folder + "Learn");
    ini.setString("Paths", "LearnTreeFile", folder + "study.tre");
    ini.setString("Paths", "HelpFile", folder + "help/vezhelp.chm");
    ini.setString("Paths", "Studybook", folder + "help/NOT_SET");
    ini.setString("SplashWindow", "FlashFile", folder + "splash.swf");
    ini.setString("SplashWindow", "Width", "400");
    ini.setString("SplashWindow", "Height", "200");
    ini.setString("SplashWindow", "PlayCycle", "false");
    ini.setString("DBServer", "Address", "NOT_SET");
}

void readText(const IniFile& ini, const char* section, const char* key, std::string& value)
{
    // The field's current value is the fallback for a missing key; when getString yields no value,
    // the field becomes empty.
    value = ini.getString(section, key, value).value_or(std::string());
}

} // namespace

DbAccountSettings& dbAccountSettings()
{
    static DbAccountSettings account;
    return account;
}

void readIniSettings(const fs::path& programFolder)
{
    const std::string folder = folderText(programFolder);
    IniFile ini(folder + kSettingsFileName);
    std::error_code ec;
    // Defaults are written only into a file that this call created. When creation fails, the reads
    // below take their fallback values.
    if (!fs::exists(ini.fileName(), ec) && createEmpty(ini.fileName()))
        writeDefaults(ini, folder);

    AppGlobals& g = appGlobals();
    readText(ini, "Paths", "Learn", g.learnFolder);
    // A trailing slash is added so that file names can be appended to the folder.
    if (!g.learnFolder.empty() && g.learnFolder.back() != '/')
        g.learnFolder += '/';
    readText(ini, "Paths", "LearnTreeFile", g.learnTreeFile);
    readText(ini, "Paths", "Studybook", g.studybookFile);
    readText(ini, "Paths", "HelpFile", g.helpFile);
    readText(ini, "SplashWindow", "FlashFile", g.splashFlashFile);
    g.splashWidth = ini.getInt("SplashWindow", "Width", "400");
    g.splashHeight = ini.getInt("SplashWindow", "Height", "200");
    g.splashPlayCycle = ini.getBool("SplashWindow", "PlayCycle", "0");
    readText(ini, "DBServer", "Address", g.dbServerAddress);
    readText(ini, "MainSpecialities", "SpecCode", g.mainSpecialities);

    DbAccountSettings& account = dbAccountSettings();
    const DbAccountSettings defaults;
    account.user = ini.getString("DBServer", "User", defaults.user).value_or(std::string());
    account.password = ini.getString("DBServer", "Password", defaults.password).value_or(std::string());
    // A port outside 1..65535, such as 0 or 70000, falls back to the default account's port.
    account.port = ini.getInt("DBServer", "Port", "3170");
    if (account.port <= 0 || account.port > 65535)
        account.port = defaults.port;
}

void setDbServerAddress(const std::string& address, const fs::path& programFolder)
{
    appGlobals().dbServerAddress = address;
    IniFile ini(folderText(programFolder) + kSettingsFileName);
    std::error_code ec;
    // The global is already set by this point; a missing file is not created here.
    if (!fs::is_regular_file(ini.fileName(), ec))
        return;
    // a file that holds the database password is its owner's alone, whatever mode it came with;
    // made so before the rewrite, which keeps the mode
    if (ini.getString("DBServer", "Password", ""))
        fs::permissions(ini.fileName(), fs::perms::owner_read | fs::perms::owner_write, ec);
    ini.setString("DBServer", "Address", address);
}

void setDbServerAddress(const std::string& address)
{
    // The same, using the folder of the running executable.
    setDbServerAddress(address, getExeFolder());
}
