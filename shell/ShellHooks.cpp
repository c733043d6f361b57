#include "shell/ShellHooks.h"

#include "data/DataHooks.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

void installShellDataHooks()
{
    DataHooks hooks = dataHooks();
    hooks.loadLangString = [](unsigned id) { return loadLangString1251(id); };
    hooks.langMessageBox = [](unsigned id, unsigned flags) { return langMessageBox(static_cast<int>(id), flags); };
    hooks.messageBox = [](const std::string& text, unsigned flags) { return messageBox(toQString(text), flags); };
    installDataHooks(hooks);
}
