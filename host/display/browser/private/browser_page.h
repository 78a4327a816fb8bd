// The browser display's page, one self-contained file (browser_page.html) built into the module.
#pragma once

#include <string>

namespace host {

// The page as served: the program's 6-to-8-bit level table filled in.
std::string browserPage();

} // namespace host
