#include "host/terminal_kind.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace host {

bool terminalPlacesCursor(const char* term) {
    if (term == nullptr || *term == '\0') {
        return false;
    }
    int found = 0;
    if (setupterm(term, STDOUT_FILENO, &found) != OK) {
        return true; // not in the database, or no database at all: nothing known against it
    }
    const char* cup = tigetstr(const_cast<char*>("cup"));
    const bool places = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return places;
}

} // namespace host
