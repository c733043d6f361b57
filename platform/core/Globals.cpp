/*
 * Builds AppGlobals on first use; the reset assigns fresh defaults.
 */
#include "platform/core/Globals.h"

AppGlobals& appGlobals()
{
    static AppGlobals globals;
    return globals;
}

void resetAppGlobals()
{
    appGlobals() = AppGlobals();
}
