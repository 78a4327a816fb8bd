// The wrapped state-setting entry points (mesa_state_calls.h): each notes on the current
// context that state has changed since the last update, then calls OSMesa's own.
#include "vgadriver/mesa/mesa_state_calls.h"

#include "vgadriver/mesa/mesa_records.h"

#define MESA_WRAP_DEFINITION(name, parameters, arguments)                                          \
    void __wrap_##name parameters {                                                                \
        mesaNoteStateChange();                                                                     \
        __real_##name arguments;                                                                   \
    }

extern "C" {
MESA_STATE_CALLS(MESA_WRAP_DEFINITION)
}

void mesaNoteStateChange() {
    if (mesaCurrent != nullptr) {
        mesaCurrent->stateChangedSinceUpdate = true;
    }
}
