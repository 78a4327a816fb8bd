// What passes between the program's thread and the browser server's: the latest frame, and the
// keys the pages typed. Neither side ever waits on the other beyond a short lock.
#pragma once

#include "host/display/browser/browser_keys.h"
#include "pc/machine.h"
#include "pc/pc.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

// The screen as the program's thread last saw it changed.
struct BrowserFrame {
    std::uint64_t serial = 0; // a new number for each frame published
    std::array<std::uint8_t, PC_FRAME_BYTES> pixels{};
    pc::DacTable dac{};
    pc::DacActivity activity{};
    bool aspect = false; // screenshots at 320x240, as the host's setting was then
};

// A key as a page sent it: host keys act in that viewer's page where they show something there.
struct PageKey {
    BrowserKey key;
    std::uint64_t viewer = 0; // the viewer's number (BrowserServer), never 0
};

// As in the PC's keyboard buffer: a key for the program typed while this many wait is lost.
constexpr std::size_t MAX_WAITING_KEYS = pc::TYPE_AHEAD_KEYS;
// The host's keys wait apart, as no other display loses one to the program's buffer: this many
// is far beyond what people's presses make between two polls (a held key is one press); beyond
// it a host key is lost, a bound on the memory a flood can take.
constexpr std::size_t MAX_WAITING_HOST_KEYS = 64;

class BrowserExchange {
  public:
    // The program's thread.
    void publish(std::shared_ptr<const BrowserFrame> frame);
    void takeKeys(std::vector<PageKey>& keys); // the keys waiting, oldest first; none left

    // The server's thread.
    std::shared_ptr<const BrowserFrame> latest() const;
    void addKey(const PageKey& key);

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const BrowserFrame> latest_;
    std::vector<PageKey> keys_;
    std::size_t hostKeys_ = 0; // of keys_
};

} // namespace host
