// The capture: the screen written as a PNG when the program ends in mode 13h.
#pragma once

#include <string>

namespace host {

// Where the capture goes; empty: nowhere.
void setCapturePath(std::string path);

// Writes the screen to the capture path, if one is set, reporting a failure on standard error.
void writeCapture();

void resetCapture();

} // namespace host
