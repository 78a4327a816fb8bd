// What kind of terminal TERM names, as the terminfo database tells.
#pragma once

namespace host {

// Whether the terminal term names can place the cursor (terminfo's cup): not when term is
// null or empty, nor where the database knows the terminal without it (dumb, an editor's shell
// buffer). A name the database does not know is taken to have it: many terminals are recognised
// by other means (libchafa's database, the query) without a terminfo entry installed.
bool terminalPlacesCursor(const char* term);

} // namespace host
