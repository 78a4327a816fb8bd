// A start that fails where standard error is no terminal (a launch from the desktop's menu) says
// why in a message box on the desktop, and ends with the same status once it is closed; where
// the display asked for has no box (none, the terminal) it ends at once.
#include "tests/e2e/ci_environment.h"
#include "tests/e2e/window_xvfb.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class StartFailureBox : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ripplex-box-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        xvfb = std::make_unique<ripplex::Xvfb>(folder, "1024x768x24");
        if (!xvfb->running()) {
            toolUnavailable("Xvfb cannot be started here");
        }
    }
    void TearDown() override {
        ripplex::killAndReap(program);
        xvfb.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    pid_t start(const std::vector<std::string>& args, std::vector<std::string> env) {
        std::vector<std::string> argv = {RIPPLEX_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("DISPLAY=" + xvfb->display());
        program = ripplex::spawnProgram(argv, env, folder);
        return program;
    }
    std::string stderrText() { return ripplex::readWhole(folder + "/stderr.txt"); }

    // The mapped top-level window titled as the message box is, whatever the encoding its title
    // was given in (the box names it in the locale's, UTF-8 in C.UTF-8).
    Window findBox(std::chrono::milliseconds limit) {
        constexpr std::string_view TITLE = "Ripplex cannot start";
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            ::Window root = DefaultRootWindow(xvfb->x()), parent, *children = nullptr;
            unsigned count = 0;
            Window found = 0;
            if (XQueryTree(xvfb->x(), root, &root, &parent, &children, &count)) {
                for (unsigned i = 0; i < count && found == 0; ++i) {
                    XTextProperty name{};
                    XWindowAttributes attributes;
                    if (XGetWMName(xvfb->x(), children[i], &name) && name.value != nullptr) {
                        const std::string_view title(reinterpret_cast<const char*>(name.value),
                                                     name.nitems);
                        if (title == TITLE &&
                            XGetWindowAttributes(xvfb->x(), children[i], &attributes) &&
                            attributes.map_state == IsViewable) {
                            found = children[i];
                        }
                        XFree(name.value);
                    }
                }
                XFree(children);
            }
            if (found != 0) {
                return found;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    }

    std::string folder;
    std::unique_ptr<ripplex::Xvfb> xvfb;
    pid_t program = -1;
};

TEST_F(StartFailureBox, ABadSettingIsShownInABoxUntilClosedThenStatus2) {
    struct Case {
        std::vector<std::string> args, env;
        std::string err;
    };
    const std::string config = folder + "/config";
    std::filesystem::create_directories(config + "/ripplex");
    std::ofstream(config + "/ripplex/ripplex.conf") << "scale = huge\n";
    const Case cases[] = {
        {{},
         {"RIPPLEX_FPS=fast"},
         "ripplex: RIPPLEX_FPS=\"fast\": not a number of passes a second from 0 (unpaced) to "
         "1000\n"},
        {{"--fps=fast"},
         {"RIPPLEX_DISPLAY=window"},
         "ripplex: --fps=fast: not a number of passes a second from 0 (unpaced) to 1000\n"
         "ripplex: ripplex --help lists the options, keys and settings\n"},
        {{},
         {"XDG_CONFIG_HOME=" + config},
         "ripplex: \"" + config +
             "/ripplex/ripplex.conf\" line 1: scale = \"huge\": use fit or "
             "integer\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder + "/stderr.txt");
        ASSERT_GT(start(c.args, c.env), 0);
        const Window box = findBox(20s);
        ASSERT_NE(box, 0u) << "no message box; stderr: " << stderrText();
        // It waits for the user: still there a moment later, with the message already written.
        EXPECT_FALSE(ripplex::waitFor(program, 300ms).has_value());
        EXPECT_EQ(stderrText(), c.err);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(xvfb->grab(box, width, height, rgb));
        EXPECT_GT(width, 100);
        xvfb->askToClose(box);
        EXPECT_EQ(ripplex::waitFor(program, 10s), 2) << stderrText();
        program = -1;
    }
}

TEST_F(StartFailureBox, NoBoxWhereTheDisplayAskedForHasNone) {
    for (const char* display : {"none", "terminal", "browser", "bogus"}) {
        ASSERT_GT(start({}, {"RIPPLEX_FPS=fast", std::string("RIPPLEX_DISPLAY=") + display}), 0);
        EXPECT_EQ(ripplex::waitFor(program, 10s), 2) << display;
        program = -1;
    }
    // Nor for a script run from a terminal with standard error sent to a file: script(1) gives
    // the program a terminal on standard input.
    const std::string line = std::string("RIPPLEX_FPS=fast RIPPLEX_DISPLAY=window ") +
                             RIPPLEX_BINARY + " 2>" + folder + "/script-stderr.txt";
    program = ripplex::spawnProgram({"/usr/bin/script", "-qec", line, "/dev/null"},
                                    {"DISPLAY=" + xvfb->display()}, folder);
    ASSERT_GT(program, 0);
    EXPECT_EQ(ripplex::waitFor(program, 10s), 2);
    program = -1;
    EXPECT_EQ(findBox(200ms), 0u);
    EXPECT_NE(ripplex::readWhole(folder + "/script-stderr.txt").find("RIPPLEX_FPS"),
              std::string::npos);
    // Nor for a start that works: the program's own end, no box.
    ASSERT_GT(start({"-x"}, {}), 0);
    EXPECT_EQ(ripplex::waitFor(program, 20s), 1);
    program = -1;
    EXPECT_EQ(findBox(200ms), 0u);
}

} // namespace
