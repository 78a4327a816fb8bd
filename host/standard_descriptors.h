// Standard input, output and error that the program was started without.
#pragma once

namespace host {

// Opens each of descriptors 0, 1 and 2 that is not open on /dev/null, so that no file opened
// later (the X connection, a capture) takes its number and receives the program's messages.
// Called first thing at start-up.
void openStandardDescriptors();

} // namespace host
