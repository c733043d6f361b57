/*
 * Registers the shell, bank and exam windows before initialisation, then runs the app or returns
 * the failed initialisation's exit code.
 */
#include "bank/BankWindows.h"
#include "exam/ExamWindows.h"
#include "shell/ShellWindows.h"
#include "shell/VEZApp.h"

int main(int argc, char** argv)
{
    CVEZApp app(argc, argv);
    registerShellWindows();
    registerBankWindows();
    registerExamWindows();
    if (!app.InitInstance())
        return app.exitCode();
    return app.Run();
}
