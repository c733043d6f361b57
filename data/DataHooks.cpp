#include "data/DataHooks.h"

#include "data/DbConnection.h"
#include "platform/core/Globals.h"

namespace {

DataHooks defaults()
{
    DataHooks h;
    h.checkDbConnection = [](bool) { return dbConnection().ping(); };
    h.loadLangString = [](unsigned) { return std::string(); };
    h.langMessageBox = [](unsigned, unsigned) { return 1; };
    h.messageBox = [](const std::string&, unsigned) { return 1; };
    h.setDbServerAddress = [](const std::string& address) { appGlobals().dbServerAddress = address; };
    return h;
}

DataHooks& current()
{
    static DataHooks hooks = defaults();
    return hooks;
}

}  // namespace

DataHooks& dataHooks()
{
    return current();
}

void installDataHooks(const DataHooks& hooks)
{
    DataHooks d = defaults();
    DataHooks& c = current();
    c.checkDbConnection = hooks.checkDbConnection ? hooks.checkDbConnection : d.checkDbConnection;
    c.loadLangString = hooks.loadLangString ? hooks.loadLangString : d.loadLangString;
    c.langMessageBox = hooks.langMessageBox ? hooks.langMessageBox : d.langMessageBox;
    c.messageBox = hooks.messageBox ? hooks.messageBox : d.messageBox;
    c.setDbServerAddress = hooks.setDbServerAddress ? hooks.setDbServerAddress : d.setDbServerAddress;
}

void resetDataHooks()
{
    current() = defaults();
}
