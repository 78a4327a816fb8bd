// The browser module's record.
#include "host/display/browser/display_browser.h"
#include "host/display/display_module.h"

RIPPLEX_DISPLAY_MODULE(browser, host::makeBrowserDisplay)
