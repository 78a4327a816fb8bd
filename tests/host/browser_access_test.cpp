// The browser display's rules for who may come in, where it listens, and its keys.
#include "host/display/browser/browser_access.h"
#include "host/display/browser/browser_keys.h"
#include "host/display/browser/browser_wire.h"
#include "host/display/browser/display_browser.h"
#include "tests/host/settings_from.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Draws sixteen tokens into a set to show that they differ, then takes one of them and compares it
// with near misses: shorter, longer, empty, and one changed character.
TEST(BrowserAccess, TokensAreFreshAndComparedWhole) {
    std::string error;
    std::set<std::string> seen;
    for (int i = 0; i < 16; ++i) {
        const std::string token = host::makeToken(error);
        // The assertion ends the test at a wrong length and prints error, so the character check
        // and the comparisons below can rely on 32 hexadecimal digits.
        ASSERT_EQ(token.size(), 32u) << error;
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        // insert reports false for a value already in the set, so a repeated token fails here.
        EXPECT_TRUE(seen.insert(token).second);
    }
    const std::string token = *seen.begin();
    EXPECT_TRUE(host::tokenMatches(token, token));
    EXPECT_FALSE(host::tokenMatches("", token));
    EXPECT_FALSE(host::tokenMatches(token.substr(0, 31), token));
    EXPECT_FALSE(host::tokenMatches(token + "0", token));
    // An empty token matches nothing, not even an empty expected one, so a missing token cannot
    // let a viewer in where none was set.
    EXPECT_FALSE(host::tokenMatches("", ""));
    std::string last = token;
    // Picks a replacement that surely differs: a final 'a' becomes 'b', and another digit becomes
    // 'a'. The 31 characters before it still agree, which catches a comparison that stops early.
    last.back() = last.back() == 'a' ? 'b' : 'a';
    EXPECT_FALSE(host::tokenMatches(last, token));
}

// The path is what stands before the '?'. The token is the value of the parameter whose whole name
// is "token", wherever it stands in the query: "xtoken" does not count, and an absent token reads
// the same as an empty one.
TEST(BrowserAccess, TokenAndPathOfTargets) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/?token=abc", "/", "abc"},   {"/ws?x=1&token=abc&y=2", "/ws", "abc"},
        {"/ws?xtoken=abc", "/ws", ""}, {"/ws", "/ws", ""},
        {"/?token=", "/", ""},
    };
    for (const auto& [target, path, token] : cases) {
        EXPECT_EQ(host::pathOf(target), path) << target;
        EXPECT_EQ(host::tokenOf(target), token) << target;
    }
}

TEST(BrowserAccess, HostsAndOrigins) {
    const std::tuple<const char*, const char*, int, bool> hosts[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080, true},
        {"localhost:8080", "127.0.0.1", 8080, true},
        {"LocalHost:8080", "127.0.0.1", 8080, true},
        {"[::1]:8080", "::1", 8080, true},
        {"192.168.1.5:8080", "192.168.1.5", 8080, true},
        {"[fe80::1]:8080", "fe80::1", 8080, true},
        // What browsers send for the URL printed: no port for 80, IPv6 as they write it.
        {"127.0.0.1", "127.0.0.1", 80, true},
        {"localhost", "127.0.0.1", 80, true},
        {"[::1]", "::1", 80, true},
        {"[::ffff:7f00:1]:8080", "::ffff:127.0.0.1", 8080, true},
        {"[::ffff:127.0.0.1]:8080", "::ffff:127.0.0.1", 8080, true},
        {"127.0.0.1:8080", "::ffff:127.0.0.1", 8080, true},
        {"[::ffff:7f00:1]:8080", "127.0.0.1", 8080, true},
        {"[0:0::1]:8080", "::1", 8080, true},
        {"[0:0:0:0:0:0:0:1]:8080", "0:0::1", 8080, true},
        {"[FE80:0::1]:8080", "fe80::1", 8080, true},
        {"[::ffff:c0a8:105]:8080", "192.168.1.5", 8080, true},
        {"192.168.1.5:8080", "127.0.0.1", 8080, false}, // not the listen address
        {"[::ffff:c0a8:105]:8080", "127.0.0.1", 8080, false},
        {"attacker.example:8080", "127.0.0.1", 8080, false},
        {"127.0.0.1:8081", "127.0.0.1", 8080, false},
        {"127.0.0.1", "127.0.0.1", 8080, false}, // no port: 80
        {"127.0.0.1:80", "127.0.0.1", 8080, false},
        {"127.0.0.1:", "127.0.0.1", 8080, false},
        {"127.0.0.1:+8080", "127.0.0.1", 8080, false},
        {"127.0.0.1:8080:8080", "127.0.0.1", 8080, false},
        {"127.0.0.1:73616", "127.0.0.1", 8080, false}, // 8080 + 65536
        {"127.1:8080", "127.0.0.1", 8080, false},      // a name, not dotted decimal
        {"2130706433:8080", "127.0.0.1", 8080, false},
        {"localhost.:8080", "127.0.0.1", 8080, false},
        {"fe80::1:8080", "fe80::1", 8080, false},
        {"[fe80::1]x:8080", "fe80::1", 8080, false},
        {"[fe80::1%25eth0]:8080", "fe80::1", 8080, false},
        {"[::1:8080", "::1", 8080, false},
        {"[]:8080", "::1", 8080, false},
        {"", "127.0.0.1", 8080, false},
        {":8080", "127.0.0.1", 8080, false},
    };
    for (const auto& [hostHeader, address, port, allowed] : hosts) {
        EXPECT_EQ(host::hostAllowed(hostHeader, address, static_cast<std::uint16_t>(port)), allowed)
            << hostHeader << " for " << address << " port " << port;
    }
    const std::tuple<const char*, const char*, bool> origins[] = {
        {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
        {"http://127.0.0.1", "127.0.0.1", true},
        {"http://127.0.0.1", "127.0.0.1:80", true},
        {"http://[::ffff:7f00:1]:8080", "[::ffff:7f00:1]:8080", true},
        {"http://[::ffff:7f00:1]:8080", "127.0.0.1:8080", true},
        {"http://localhost:8080", "LOCALHOST:8080", true},
        {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
        {"http://localhost:8080", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8081", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8080/", "127.0.0.1:8080", false},
        {"null", "127.0.0.1:8080", false},
        {"", "127.0.0.1:8080", false},
    };
    for (const auto& [origin, hostHeader, allowed] : origins) {
        EXPECT_EQ(host::originAllowed(origin, hostHeader), allowed) << origin << " " << hostHeader;
    }
    // Loopback is the whole 127.x.x.x block, ::1 however it is spelled, and the IPv4 block mapped
    // into IPv6.
    for (const char* address :
         {"127.0.0.1", "127.1.2.3", "::1", "0:0::1", "::ffff:127.0.0.1", "0:0:0:0:0:ffff:7f00:1"}) {
        EXPECT_TRUE(host::loopbackAddress(address)) << address;
    }
    for (const char* address : {"0.0.0.0", "::", "192.168.1.5", "fe80::1", "::ffff:192.168.1.5",
                                "::2", "128.0.0.1", ""}) {
        EXPECT_FALSE(host::loopbackAddress(address)) << address;
    }
}

TEST(BrowserAccess, ListenPlacesAndTheDisplaySetting) {
    struct Case {
        const char* text;
        const char* address;
        int port;
        // True when the text itself names an address, false when a bare port leaves it at the
        // default 127.0.0.1.
        bool given;
    };
    const Case good[] = {
        {"8080", "127.0.0.1", 8080, false},
        {"0", "127.0.0.1", 0, false},
        {"0.0.0.0:65535", "0.0.0.0", 65535, true},
        {"[::1]:9", "::1", 9, true},
        {"localhost:8080", "127.0.0.1", 8080, true},
    };
    for (const Case& c : good) {
        std::optional<host::ListenPlace> place = host::parseListenPlace(c.text);
        ASSERT_TRUE(place.has_value()) << c.text;
        EXPECT_EQ(place->address, c.address);
        EXPECT_EQ(place->port, c.port);
        EXPECT_EQ(place->addressGiven, c.given);
    }
    // 65536 is one above the highest port. An IPv6 address needs brackets to keep its colons apart
    // from the port's, brackets accept no name, and localhost is the one name taken.
    for (const char* bad : {"", "65536", "-1", "example:80", "[localhost]:80", "::1:80", "[::1]", "1.2.3:80", ":80",
                            "[]:80", "80 ", "127.0.0.1:"}) {
        EXPECT_FALSE(host::parseListenPlace(bad).has_value()) << bad;
    }
    std::string message;
    std::optional<host::Settings> settings =
        readFrom({{"RIPPLEX_DISPLAY", "browser"}, {"RIPPLEX_LISTEN", "127.0.0.1:8080"}}, message);
    ASSERT_TRUE(settings.has_value()) << message;
    EXPECT_EQ(settings->display, "browser");
    // given is keyed by the setting's name, not the variable's, and keeps the text as it was
    // written.
    EXPECT_EQ(settings->given.at("listen").value, "127.0.0.1:8080");
    EXPECT_FALSE(readFrom({{"RIPPLEX_LISTEN", "example.org:80"}}, message).has_value());
    EXPECT_EQ(message, "ripplex: RIPPLEX_LISTEN=\"example.org:80\": not [address:]port (an IP "
                       "address or localhost, a port from 0 to 65535)");
}

TEST(BrowserKeys, NamesAsTheWindowMapsThem) {
    // The columns are the key's name, two bytes and how many of them count. A key with a character
    // sends that one byte; the others send 0 and then a scan code, so F1 is 0, 59 and F10, nine
    // further on, is 0, 68.
    const std::tuple<const char*, std::uint8_t, std::uint8_t, int> cases[] = {
        {"Escape", 27, 0, 1},  {"Enter", 13, 0, 1},     {"Backspace", 8, 0, 1},
        {"ArrowUp", 0, 72, 2}, {"ArrowLeft", 0, 75, 2}, {"PageDown", 0, 81, 2},
        {"Delete", 0, 83, 2},  {"F1", 0, 59, 2},        {"F10", 0, 68, 2},
    };
    for (const auto& [name, first, second, count] : cases) {
        std::optional<host::BrowserKey> key = host::browserNamedKey(name);
        ASSERT_TRUE(key.has_value()) << name;
        // Comparing the whole struct also checks that hostKey is empty: these keys go to the
        // program, while the ones below are the host's own.
        EXPECT_EQ(*key, (host::BrowserKey{{first, second}, count, std::nullopt})) << name;
    }
    EXPECT_EQ(host::browserNamedKey("F11")->hostKey, host::HostKey::paletteView);
    EXPECT_EQ(host::browserNamedKey("F8")->hostKey, host::HostKey::paletteView);
    EXPECT_EQ(host::browserNamedKey("F12")->hostKey, host::HostKey::screenshot);
    EXPECT_EQ(host::browserNamedKey("F9")->hostKey, host::HostKey::recording);
    EXPECT_EQ(host::browserAltKey("Enter")->hostKey, host::HostKey::fullScreen);
    EXPECT_FALSE(host::browserAltKey("a").has_value());
    // Names must match exactly, case included, and the F keys end at F12. A single character such
    // as "a" is no named key.
    for (const char* name : {"F13", "F0", "F01", "F1x", "Shift", "escape", "", "a"}) {
        EXPECT_FALSE(host::browserNamedKey(name).has_value()) << name;
    }
    // Control with a letter gives its place in the alphabet: a is 1 and z is 26. Only a single
    // lower-case letter is accepted.
    EXPECT_EQ(host::browserControlKey("a")->bytes[0], 1);
    EXPECT_EQ(host::browserControlKey("z")->bytes[0], 26);
    EXPECT_FALSE(host::browserControlKey("A").has_value());
    EXPECT_FALSE(host::browserControlKey("ab").has_value());
}

// Each update takes the viewer's picture to the frame, sending only the rows between the first
// and the last that changed, and the DAC only when it changed.
TEST(BrowserWire, UpdatesCarryOnlyWhatChanged) {
    host::BrowserFrame frame;
    host::ViewerPicture shown;
    std::vector<std::uint8_t> out;
    frame.pixels[5] = 9;
    ASSERT_TRUE(host::encodeFrameUpdate(frame, shown, out));
    // A viewer that has been sent nothing gets the 768 bytes of the DAC, 256 colours of three
    // bytes, and the 64000 pixels of 320 by 200, although only one pixel was set.
    EXPECT_EQ(out.size(), host::FRAME_UPDATE_HEADER + 768 + 64000); // the first: everything
    // With nothing changed the answer is false and out is emptied, so the bytes of the previous
    // update cannot be sent again.
    EXPECT_FALSE(host::encodeFrameUpdate(frame, shown, out));
    EXPECT_TRUE(out.empty());
    // Changes column 1 of row 10 and the last column of row 12. Row 11 is unchanged but lies
    // between them, so three whole rows travel: 3 * 320 = 960 bytes.
    frame.pixels[10 * 320 + 1] = 1;
    frame.pixels[12 * 320 + 319] = 2;
    ASSERT_TRUE(host::encodeFrameUpdate(frame, shown, out));
    ASSERT_EQ(out.size(), host::FRAME_UPDATE_HEADER + 3 * 320);
    EXPECT_EQ(out[1], 0);                  // no DAC
    // Row numbers and counts are two bytes, low byte first.
    EXPECT_EQ(out[2] | (out[3] << 8), 10); // from row 10
    EXPECT_EQ(out[4] | (out[5] << 8), 3);  // three rows
    // The pixel data starts at column 0 of row 10, so its second byte is the first change, and the
    // last byte of the update is the second one.
    EXPECT_EQ(out[host::FRAME_UPDATE_HEADER + 1], 1);
    EXPECT_EQ(out.back(), 2);
    frame.dac[767] = 63;
    ASSERT_TRUE(host::encodeFrameUpdate(frame, shown, out));
    // A change of colour alone sends no rows, just the header and the DAC.
    EXPECT_EQ(out.size(), host::FRAME_UPDATE_HEADER + 768);
    EXPECT_EQ(out[1], host::UPDATE_HAS_DAC);
    // The encoder brings shown up to date with what it sends; the next comparison would otherwise
    // start from a picture the viewer no longer has.
    EXPECT_TRUE(shown.pixels == frame.pixels && shown.dac == frame.dac);
}

} // namespace
