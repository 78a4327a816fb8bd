// What the displays tell the user beside standard error, each in its own place (the window's
// title, the terminal's status row, the browser's page): a file a key saved, or why it could not
// be, for a few seconds; otherwise, while they last, the recording that runs with its frames and
// the program's pause. Every display shows the same text, given by the host after each poll.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// A file a key saved (and second, a screenshot's view, beside it): "ripplex: <kind> <path>[ and
// <second>]" on standard error; on the displays the names first, so that a narrow place keeps
// them: "<name>[ and <name>] saved in <folder>". stoppedAt, for a recording that stopped at its
// frame limit, says so.
void noteSaved(const std::string& kind, const std::string& path, const std::string& second = {},
               std::uint32_t stoppedAt = 0);
// The last part of a path: the file's own name.
std::string fileNameOf(const std::string& path);

// Why something a key asked for could not be done, as standard error has it after "ripplex: "
// ("cannot write screenshot: No space left on device"): written there and shown.
void noteFailure(const std::string& message);
// The same on the displays only, where standard error was told otherwise.
void showFailure(const std::string& text);

// The text the displays show now, plain ASCII that cannot act on a terminal (names escaped as
// standard error has them): the last saved or failure notice for a few seconds, else
// "paused" and the recording's mark ("REC <frames>", the frames counted a few times a second;
// "REC <frames> (limit)" once it is full), else nothing.
const std::string& currentNotice();

// Tells the display in use the notice when it differs from what it was last told.
void updateDisplayNotice();

void resetNotices();

} // namespace host
