#include "shell/LSApplication.h"

LSApplication& LSApplication::share()
{
    // Made once, on first use, whichever thread asks first.
    static LSApplication instance;
    return instance;
}
