// The key log: every byte the program reads from the keyboard, with the key-waiting tests that
// reported nothing before it, written at exit as a key script that replays the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Whether the log could be written at path and would replace none of the other files asked for;
// if not, gives false and the one-line message for RIPPLEX_KEYLOG.
bool checkKeyLogPath(const std::string& path, const std::vector<std::string>& others,
                     std::string& message);

// Logs from now on, for the file at path (written whole at exit by writeKeyLog; empty: kept in
// memory only).
void startKeyLog(std::string path);
// What the log hears: each key-waiting test's answer and each byte the program reads.
void logKeyAnswer(bool waiting);
void logKeyRead(std::uint8_t byte);

// A byte the program read, after quietTests key-waiting tests that reported nothing since the
// byte before (or since the start).
struct LoggedKey {
    std::uint64_t quietTests;
    std::uint8_t byte;
};

// The key script that replays them: each byte preceded by +N when N tests reported nothing
// before it (pauses over the longest token written as several); bytes with no such test between
// them stay together, so they are typed ahead together again. A zero and the scan code read right
// after it are written as the key's name, or as #0 #N. A line per pause; the quiet tests after
// the last byte (trailingQuiet) end the script. Replayed, the program gets the same bytes at the
// same tests.
std::string keyScriptOf(const std::vector<LoggedKey>& keys, std::uint64_t trailingQuiet);

// The log so far, as keyScriptOf writes it.
std::string keyLogScript();

// Writes the log's file, if one was asked for, reporting a failure on standard error. A log that
// stopped early (its script would be longer than a script file may be, or there was no room for
// more) is written as far as it got, and says so: "key log "<path>" stopped at N keys (...)".
void writeKeyLog();

void resetKeyLog();

} // namespace host
