// A start-up that can crash the process (a video driver's, inside SDL and the libraries below
// it) tried first in a child process, which ends on its own, so that its crash is only a reason.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace host {

// Runs attempt in a child process (its standard error to /dev/null) and gives what it gave:
// true, or false with its reason. False with a reason of its own when the child dies by a
// signal, or is still at it after limit (then it is killed).
bool probeInChild(const std::function<bool(std::string& reason)>& attempt, std::string& reason,
                  std::chrono::milliseconds limit);

} // namespace host
