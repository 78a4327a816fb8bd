// Keys, F12 and Esc act on the terminal display the same whichever protocol it draws with (in
// a tmux pane, which passes no graphics on by default).
#include "tests/e2e/ci_environment.h"
#include "tests/e2e/terminal_tmux.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> pngColours(const std::string& path) {
    IndexedPng png;
    std::string why;
    EXPECT_TRUE(readIndexedPng(path, png, why)) << path << ": " << why;
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t index : png.indices) {
        rgb.insert(rgb.end(), &png.palette[index * 3], &png.palette[index * 3 + 3]);
    }
    return rgb;
}

std::optional<std::string> awaitFile(const std::string& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = ripplex::readWhole(path);
        if (!text.empty() && text.back() == '\n') {
            return text;
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

TEST(TerminalProtocols, KeysAndScreenshotsActTheSameInEveryProtocol) {
    ripplex::RunResult headless = ripplex::runRipplex({}, "+3 space +20 l +20 esc");
    ASSERT_TRUE(headless.finished);
    const std::vector<std::uint8_t> unlit = pngColours(headless.capture);
    for (const char* protocol : {"symbols", "sixel", "kitty", "iterm2"}) {
        SCOPED_TRACE(protocol);
        std::string folder =
            (std::filesystem::temp_directory_path() / "ripplex-protocol-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        {
            ripplex::Tmux tmux(folder);
            const std::string pane = "cd '" + folder + "'\nstty -g > before.txt\n" +
                                     "RIPPLEX_DISPLAY=terminal RIPPLEX_TERMINAL=" + protocol +
                                     " RIPPLEX_KEYS='+3 space' '" + RIPPLEX_BINARY +
                                     "'\necho $? > status.txt\nstty -g > after.txt\nsleep 30\n";
            if (!tmux.start(pane)) {
                toolUnavailable("tmux cannot be started here");
                return;
            }
            // The alternate screen is on once the terminal is in raw mode.
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (tmux.paneFormat("#{alternate_on}") != "1\n" &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(50ms);
            }
            ASSERT_EQ(tmux.paneFormat("#{alternate_on}"), "1\n");
            std::this_thread::sleep_for(1s); // paused by the key script
            // The protocol is the one asked for: block symbols are cells of colour; tmux
            // (allow-passthrough off) drops the others, so the pane stays empty.
            EXPECT_EQ(tmux.capture().find("48;2;") != std::string::npos,
                      std::string(protocol) == "symbols");
            ASSERT_EQ(tmux.sendKeys("l"), 0);
            std::this_thread::sleep_for(500ms); // the frame drawn unlit, then the screenshot
            ASSERT_EQ(tmux.sendKeys("F12"), 0);
            const std::string shot = folder + "/ripplex-0001.png";
            for (int i = 0; i < 100 && !std::filesystem::exists(shot); ++i) {
                std::this_thread::sleep_for(100ms);
            }
            std::this_thread::sleep_for(200ms); // written whole, then renamed
            EXPECT_TRUE(pngColours(shot) == unlit);
            ASSERT_EQ(tmux.sendKeys("Escape"), 0);
            std::optional<std::string> status = awaitFile(folder + "/status.txt", 20s);
            ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
            EXPECT_EQ(*status, "1\n");
            ASSERT_TRUE(awaitFile(folder + "/after.txt", 5s).has_value());
            EXPECT_EQ(ripplex::readWhole(folder + "/after.txt"),
                      ripplex::readWhole(folder + "/before.txt"));
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace
