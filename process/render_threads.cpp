#include "process/render_threads.h"

#include <cstdlib>
#include <string>

namespace process {

int chooseRenderThreads() {
    return 0;
}

void setRenderThreads() {
    const std::string count = std::to_string(chooseRenderThreads());
    setenv("LP_NUM_THREADS", count.c_str(), 0); // 0: a value already there is kept
}

} // namespace process
