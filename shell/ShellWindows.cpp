/*
 * Adds a frame setup that fills the main frame's openers for the settings sheet and for database
 * export and import.
 */
#include "shell/ShellWindows.h"

#include "shell/DBExportManager.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"
#include "shell/VEZPropertySheet.h"

void registerShellWindows()
{
    addFrameSetup([](CMainFrame& frame) {
        FrameOpeners& o = frame.openers();
        o.settingsSheet = [] { return runSettingsSheet(); };
        // one manager per command, gone when the command ends
        o.exportDatabase = [](const QString& archive) { CDBExportManager().exportToArchive(archive.toStdString()); };
        o.importDatabase = [](const QString& archive) { CDBExportManager().importFromArchive(archive.toStdString()); };
    });
}
