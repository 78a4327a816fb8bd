// The window library's drivers the window display tries, from SDL_VIDEODRIVER and the signs of
// a graphical display; never SDL's Wayland driver, which cannot draw without OpenGL.
#include "host/display/window/video_probe.h"
#include "host/display/window/window_drivers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(WindowDrivers, NamedOrSignsOfADisplayButNeverSdlsWayland) {
    struct Case {
        const char* name;
        const char* named; // SDL_VIDEODRIVER
        bool x11, kernel, wayland;
        std::vector<std::string> tried;
        const char* none; // a part of the reason when none is tried
    };
    const Case cases[] = {
        {"X11", nullptr, true, false, false, {"x11"}, ""},
        {"X11, then the kernel's display", nullptr, true, true, true, {"x11", "KMSDRM"}, ""},
        {"Wayland alone", nullptr, false, false, true, {}, "RIPPLEX_DISPLAY=wayland"},
        {"nothing", nullptr, false, false, false, {}, "DISPLAY is not set"},
        {"named", "x11", false, false, false, {"x11"}, ""},
        {"named Wayland", "wayland", true, true, true, {}, "only through OpenGL"},
        {"named Wayland in upper case", "WAYLAND", true, false, false, {}, "only through OpenGL"},
        {"a list without Wayland", "wayland,x11", false, false, false, {"x11"}, ""},
        {"a list, empty names left out",
         ",kmsdrm,,dummy,",
         false,
         false,
         false,
         {"kmsdrm", "dummy"},
         ""},
        {"commas alone", ",,", true, false, false, {}, "names no driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::WindowDrivers drivers =
            host::windowDriversFor(c.named, c.x11, c.kernel, c.wayland);
        EXPECT_EQ(drivers.tried, c.tried);
        EXPECT_NE(drivers.none.find(c.none), std::string::npos) << drivers.none;
        EXPECT_EQ(drivers.none.empty(), !c.tried.empty());
    }
    EXPECT_TRUE(host::drawsNowhere("dummy"));
    EXPECT_TRUE(host::drawsNowhere("Offscreen"));
    EXPECT_FALSE(host::drawsNowhere("x11"));
}

// A start-up tried apart: its answer and reason come back; its crash or hang is a reason, and the
// process trying it goes on.
TEST(VideoProbe, GivesTheAnswerAndTurnsACrashOrAHangIntoAReason) {
    std::string reason;
    EXPECT_TRUE(host::probeInChild([](std::string&) { return true; }, reason, 5s));
    EXPECT_FALSE(host::probeInChild(
        [](std::string& why) {
            why = "no such driver";
            return false;
        },
        reason, 5s));
    EXPECT_EQ(reason, "no such driver");
    // abort, which AddressSanitizer leaves to the system as it does not a segmentation fault.
    EXPECT_FALSE(host::probeInChild(
        [](std::string&) {
            std::abort();
            return true;
        },
        reason, 5s));
    EXPECT_EQ(reason.rfind("it crashed (signal 6, ", 0), 0u) << reason;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host::probeInChild(
        [](std::string&) {
            std::this_thread::sleep_for(60s);
            return true;
        },
        reason, 300ms));
    EXPECT_EQ(reason, "it did not finish within 300 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

} // namespace
