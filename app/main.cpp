#include "shell/VEZApp.h"

int main(int argc, char** argv)
{
    CVEZApp app(argc, argv);
    if (!app.InitInstance())
        return app.exitCode();
    return app.Run();
}
