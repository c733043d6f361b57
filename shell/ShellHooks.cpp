#include "shell/ShellHooks.h"

#include "data/DataHooks.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Widgets live on the user-interface thread alone; a worker that reaches a box gets what the
// model gets without the shell (OK) and reports through its own signals instead.
bool onUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void installShellDataHooks()
{
    DataHooks hooks = dataHooks();
    // the data model stores or selects what it reads: in the form 1251 keeps
    hooks.loadLangString = [](unsigned id) { return loadDefaultName1251(id); };
    hooks.langMessageBox = [](unsigned id, unsigned flags) {
        return onUserInterfaceThread() ? langMessageBox(static_cast<int>(id), flags) : IDOK;
    };
    hooks.messageBox = [](const std::string& text, unsigned flags) {
        return onUserInterfaceThread() ? messageBox(toQString(text), flags) : IDOK;
    };
    installDataHooks(hooks);
}
