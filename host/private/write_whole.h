// Writing the files the machine is asked for (captures, recordings, screenshots). A regular file,
// or a name where nothing is yet, is written whole or not at all: a temporary file beside it,
// renamed over it when complete. Anything else (a device, a FIFO, a terminal, the pipe or socket
// behind /dev/stdout) is written in place as a stream and never replaced.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Fills the file, giving false with the reason when it cannot.
using FileFiller = std::function<bool(std::FILE* file, std::string& reason)>;

// Writes path through fill. Symbolic links at path are followed: when they lead to a regular
// file or to nothing, the file at their end is written, the links stay. That file gets the usual
// permissions (0666 less the umask) and appears complete or not at all: on failure gives false
// with the reason and leaves nothing behind, also when a second signal ends the process
// meanwhile. A file-size limit (ulimit -f) or a reader gone away fails the write ("File too
// large", "Broken pipe") instead of ending the process. A stream is opened without creating or
// truncating anything; a FIFO that nobody reads fails at once ("no reader on the FIFO") instead of
// waiting.
bool writeWhole(const std::string& path, const FileFiller& fill, std::string& reason);

// Whether writeWhole could write path, checked without writing: a temporary file is made and
// removed where a file would be written; a stream is not opened (a FIFO's reader may come later,
// and opening it would end that reader's input), only its write permission is checked.
bool checkWritable(const std::string& path, std::string& reason);

// Whether writing a and then b would replace the same file: links followed, the same name in the
// same folder however spelt. Two writes to one stream are not (they follow each other).
bool sameFileTarget(const std::string& a, const std::string& b);

} // namespace host
