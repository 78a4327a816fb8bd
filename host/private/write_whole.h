// Writing a file whole or not at all: a temporary file beside the target, renamed over it when
// complete.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace pc {

// Fills the file, giving false with the reason when it cannot.
using FileFiller = std::function<bool(std::FILE* file, std::string& reason)>;

// Writes path through fill. The file gets the usual permissions (0666 less the umask) and
// appears complete or not at all: on failure gives false with the reason and leaves nothing
// behind, also when a second signal ends the process meanwhile. A symbolic link at path is
// replaced, not followed.
bool writeWhole(const std::string& path, const FileFiller& fill, std::string& reason);

} // namespace pc
