// The browser display's line of the list of displays: what the program knows of it before its
// module is loaded, and its setting.
#include "host/display/browser/display_browser.h"
#include "host/display/displays.h"
#include "host/parse_digits.h"

#include <arpa/inet.h>

namespace {

// Accepts exactly what parseListenPlace can read and drops the result; browserOptions parses the
// text again when the options are built.
bool checkListen(std::string_view value, host::Settings& /*settings*/, std::string& problem) {
    if (!host::parseListenPlace(value)) {
        problem = "not [address:]port (an IP address or localhost, a port from 0 to 65535)";
        return false;
    }
    return true;
}

constexpr host::SettingEntry BROWSER_SETTINGS[] = {
    {"listen", "[address:]port (address: an IP address or localhost)", "127.0.0.1:0",
     "where the browser display listens (port 0: a free one)", checkListen},
};

} // namespace

namespace host {

// Splits the text at its last colon into address and port; without a colon it is all port, and
// place keeps its default address. "[::1]:8080" gives "::1" and 8080.
std::optional<ListenPlace> parseListenPlace(std::string_view text) {
    ListenPlace place;
    std::string_view port = text;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        std::string address(text.substr(0, colon));
        port = text.substr(colon + 1);
        // Brackets choose the IPv6 parser, so "::1:80" is refused: its address part "::1" is tried
        // as IPv4. "[]" is too short to be stripped and fails too, as does the empty address of
        // ":80".
        const bool bracketed =
            address.size() > 2 && address.front() == '[' && address.back() == ']';
        if (bracketed) {
            address = address.substr(1, address.size() - 2);
        }
        if (address == "localhost") {
            address = "127.0.0.1"; // the name every system gives the loopback
        }
        unsigned char bytes[16];
        if (inet_pton(bracketed ? AF_INET6 : AF_INET, address.c_str(), bytes) != 1) {
            return std::nullopt;
        }
        place.address = address;
        place.addressGiven = true;
    }
    // The upper bound of 65535 is what lets the cast below keep the whole number.
    const std::optional<std::uint32_t> number = parseDigits(port, 0, 65535);
    if (!number) {
        return std::nullopt;
    }
    place.port = static_cast<std::uint16_t>(*number);
    return place;
}

BrowserOptions browserOptions(const DisplayOptions& options) {
    // Text that does not parse falls back to a default ListenPlace instead of an error.
    return {options.squarePixels, options.integerScale,
            parseListenPlace(options.setting("listen")).value_or(ListenPlace{})};
}

namespace listed {

// A const at namespace scope has internal linkage by default; this extern declaration first makes
// the entry visible to other source files.
extern const DisplayEntry browser;
const DisplayEntry browser{"browser", DisplayKind::byName, "", nullptr, BROWSER_SETTINGS};

} // namespace listed

} // namespace host
