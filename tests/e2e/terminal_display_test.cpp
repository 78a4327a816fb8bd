// The terminal display in a real terminal (a tmux pane): the picture it shows, keys typed on
// the terminal, output held while the picture is up, and the terminal's settings restored on
// every way out; and a terminal that stops reading.
#include "tests/e2e/ci_environment.h"
#include "tests/e2e/terminal_tmux.h"
#include "tests/support/emulator.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"
#include "tests/support/sanitizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ripplex::Cell;
using ripplex::Tmux;

std::vector<std::uint8_t> headlessPicture(const std::vector<std::string>& args,
                                          const std::string& keys) {
    ripplex::RunResult run = ripplex::runRipplex(args, keys);
    EXPECT_TRUE(run.finished);
    IndexedPng png;
    std::string why;
    EXPECT_TRUE(readIndexedPng(run.capture, png, why)) << why;
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t index : png.indices) {
        rgb.insert(rgb.end(), &png.palette[index * 3], &png.palette[index * 3 + 3]);
    }
    return rgb;
}

struct PaneMatch {
    double meanError = 1e9;  // per colour component, over the picture's cells, 0 to 255
    int colouredOutside = 0; // cells outside the picture's place that are not plain black
};

// Compares the pane with the picture: each cell's colour (foreground and background mixed as
// its symbol covers it) with the mean colour of the part of the picture it stands for. The
// picture is the largest 4:3 area of cells twice as high as wide, centred in the rows above the
// status row, which the program keeps for its notice while there is one (as "paused" is while
// paused) and which is not compared.
PaneMatch compare(const std::vector<std::vector<Cell>>& pane, int width, int height,
                  const std::vector<std::uint8_t>& picture, int statusRows = 1) {
    PaneMatch match;
    height -= statusRows;
    int columns = height * 8 / 3, rows = height;
    if (columns > width) {
        columns = width;
        rows = width * 3 / 8;
    }
    const int left = (width - columns) / 2, top = (height - rows) / 2;
    double error = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Cell cell;
            cell.fg[0] = cell.fg[1] = cell.fg[2] = 0;
            if (y < static_cast<int>(pane.size()) && x < static_cast<int>(pane[y].size())) {
                cell = pane[y][x];
            }
            const double cover = ripplex::coverage(cell.symbol);
            double shown[3];
            for (int c = 0; c < 3; ++c) {
                shown[c] = cell.fg[c] * cover + cell.bg[c] * (1 - cover);
            }
            const int px = x - left, py = y - top;
            if (px < 0 || py < 0 || px >= columns || py >= rows) {
                if (shown[0] + shown[1] + shown[2] > 0) {
                    ++match.colouredOutside;
                }
                continue;
            }
            const int x0 = px * 320 / columns, x1 = (px + 1) * 320 / columns;
            const int y0 = py * 200 / rows, y1 = (py + 1) * 200 / rows;
            double mean[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    for (int c = 0; c < 3; ++c) {
                        mean[c] += picture[(sy * 320 + sx) * 3 + c];
                    }
                }
            }
            const int count = (x1 - x0) * (y1 - y0);
            for (int c = 0; c < 3; ++c) {
                error += std::abs(shown[c] - mean[c] / count);
            }
        }
    }
    match.meanError = error / (3.0 * columns * rows);
    return match;
}

class TerminalDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ripplex-terminal-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        tmux = std::make_unique<Tmux>(folder);
    }
    void TearDown() override {
        tmux.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Runs ripplex on the terminal display in the pane, between two readings of the
    // terminal's settings. The shell survives Ctrl+C; the program gets it. With job control the
    // program runs as a job of its own, and once it stops the shell reads the settings
    // (stopped.txt, during.txt), waits for the file "resume" and brings it back with fg.
    // Callers use started().
    void start(const std::string& args, const std::string& keys, bool jobControl = false) {
        std::ofstream(folder + "/run.sh")
            << "ulimit -c 0\necho $$ > pid.txt\n"
            << "export RIPPLEX_DISPLAY=terminal RIPPLEX_KEYS='" << keys << "'\n"
            << "exec '" << RIPPLEX_BINARY << "' " << args << "\n";
        std::string pane = "trap : INT\ncd '" + folder + "'\n" + (jobControl ? "set -m\n" : "") +
                           "stty -g > before.txt\nsh ./run.sh\n" +
                           (jobControl ? "echo $? > stopped.txt\nstty -g > during.txt\n"
                                         "while [ ! -e resume ]; do sleep 0.05; done\nfg\n"
                                       : "") +
                           "echo $? > status.txt\nstty -g > after.txt\n"
                           "n=0; while [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done\n";
        if (!tmux->start(pane)) {
            toolUnavailable("tmux cannot be started here");
            return;
        }
        ASSERT_TRUE(awaitFile("pid.txt", 10s).has_value());
        ASSERT_EQ(tmux->paneSize(), std::make_pair(120, 40));
    }

    // start(), then whether the test goes on: not once it is skipped or has failed fatally.
    bool started(const std::string& args, const std::string& keys, bool jobControl = false) {
        start(args, keys, jobControl);
        return !IsSkipped() && !HasFatalFailure();
    }

    // The file's text once it is there (ending in a newline, for a line of text).
    std::optional<std::string> awaitFile(const std::string& name, std::chrono::seconds limit,
                                         bool line = true) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string text = ripplex::readWhole(folder + "/" + name);
            if (!text.empty() && (!line || text.back() == '\n')) {
                return text;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    pid_t programPid() { return std::stoi(ripplex::readWhole(folder + "/pid.txt")); }

    // Waits until the pane shows the picture and holds it (the animation, while it runs,
    // changes at every pass; a paused one does not); the last comparison.
    PaneMatch awaitPicture(const std::vector<std::uint8_t>& picture) {
        PaneMatch match;
        std::string before;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string now = tmux->capture();
            match = compare(ripplex::parsePane(now), 120, 40, picture);
            if (match.meanError < GOOD_MATCH && match.colouredOutside == 0 && now == before) {
                break;
            }
            before = now;
            std::this_thread::sleep_for(200ms);
        }
        return match;
    }

    // The program's status, once the terminal's settings have been read again after it.
    std::optional<int> awaitEnd() {
        std::optional<std::string> status = awaitFile("status.txt", 20s);
        if (!status || !awaitFile("after.txt", 5s)) {
            return std::nullopt;
        }
        return std::stoi(*status);
    }

    void expectSettingsRestored(const std::string& after = "after.txt") {
        std::string before = ripplex::readWhole(folder + "/before.txt");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(ripplex::readWhole(folder + "/" + after), before);
    }

    // Waits until the picture is being drawn (the terminal is then in raw mode).
    void awaitDrawing() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (tmux->capture().find("48;2;") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_NE(tmux->capture().find("48;2;"), std::string::npos);
    }

    // Presses Esc once a second until the program ends, and expects it to end within a few
    // seconds with the settings restored. (A full keyboard buffer drops an Esc that comes with
    // the keys before it, as it would a key pressed then.)
    void expectEscapeEnds() {
        bool ended = false;
        for (int i = 0; i < 5 && !ended; ++i) {
            ASSERT_EQ(tmux->sendKeys("Escape"), 0);
            ended = awaitFile("status.txt", 1s).has_value();
        }
        ASSERT_TRUE(ended) << "Esc did not end the program within 5 s";
        std::optional<int> status = awaitEnd();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 1);
        expectSettingsRestored();
    }

    // A pane showing the picture measures about 3 here; the other picture about 15.
    static constexpr double GOOD_MATCH = 6.0;
    std::string folder;
    std::unique_ptr<Tmux> tmux;
};

TEST_F(TerminalDisplay, ShowsThePictureAndTakesKeys) {
    const auto paused = headlessPicture({}, "+3 space +20 esc");
    const auto unlit = headlessPicture({}, "+3 space +20 l +20 esc");
    ASSERT_NE(paused, unlit);
    ASSERT_NE(paused, std::vector<std::uint8_t>(paused.size(), 0));

    if (!started("", "+3 space")) {
        return;
    }
    PaneMatch shown = awaitPicture(paused);
    EXPECT_LT(shown.meanError, GOOD_MATCH);
    EXPECT_EQ(shown.colouredOutside, 0);
    // The measure tells the two pictures apart.
    EXPECT_GT(compare(ripplex::parsePane(tmux->capture()), 120, 40, unlit).meanError,
              2 * shown.meanError);

    EXPECT_NE(tmux->capture().find("paused"), std::string::npos); // on the status row

    ASSERT_EQ(tmux->sendKeys("F12"), 0); // a screenshot of the picture shown
    ASSERT_TRUE(awaitFile("ripplex-0001.png", 10s, false).has_value());
    // Its name first on the status row for a moment, below the picture.
    const std::string saved = "ripplex-0001.png saved in " + folder;
    bool onStatusRow = false;
    for (int i = 0; i < 40 && !onStatusRow; ++i) {
        onStatusRow = tmux->capture().find(saved) != std::string::npos;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(onStatusRow);
    IndexedPng png;
    std::string why;
    ASSERT_TRUE(readIndexedPng(folder + "/ripplex-0001.png", png, why)) << why;
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t index : png.indices) {
        rgb.insert(rgb.end(), &png.palette[index * 3], &png.palette[index * 3 + 3]);
    }
    EXPECT_TRUE(rgb == paused);

    ASSERT_EQ(tmux->sendKeys("l"), 0);
    shown = awaitPicture(unlit);
    EXPECT_LT(shown.meanError, GOOD_MATCH);
    EXPECT_EQ(shown.colouredOutside, 0);

    ASSERT_EQ(tmux->sendKeys("Escape"), 0);
    std::optional<int> status = awaitEnd();
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_EQ(*status, 1);
    expectSettingsRestored();
    std::string text = tmux->capture();
    EXPECT_EQ(text.find("48;2;"), std::string::npos); // the text screen is back
    EXPECT_NE(text.find("ripplex: screenshot " + folder + "/ripplex-0001.png"), std::string::npos)
        << text;
}

TEST_F(TerminalDisplay, OutputWhileThePictureIsUpIsPrintedAfterwards) {
    // Colour-index rendering prints a line for each palette entry it loads, after the display
    // has opened.
    if (!started("-ci", "+10 esc")) {
        return;
    }
    std::optional<int> status = awaitEnd();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    expectSettingsRestored();
    std::string text = tmux->capture();
    EXPECT_NE(text.find("wkSetOneColor 255 1.000000 1.000000 1.000000 - 63 63 63"),
              std::string::npos)
        << text;
}

// A crash goes on to the handler that was there before the terminal display's: in a
// sanitizer build that is AddressSanitizer's report, which ends with status 1.
#ifdef RIPPLEX_UNDER_ASAN
constexpr int SEGV_STATUS = 1;
#else
constexpr int SEGV_STATUS = 128 + SIGSEGV;
#endif

struct Ending {
    std::string name;
    const char* keys; // typed with tmux send-keys, or empty
    int signal;       // sent to the program, or 0
    int status;
    bool lineMode = false; // the terminal put back in line mode behind the program's back first
};

TEST_F(TerminalDisplay, TerminalSettingsAreRestoredOnEveryWayOut) {
    std::vector<Ending> endings = {
        {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
        {"SIGQUIT", "", SIGQUIT, 128 + SIGQUIT}, // an ordinary way out, as SIGTERM
        {"Ctrl+C", "C-c", 0, 128 + SIGINT},
        // The key read must not wait for a line, nor retry once Ctrl+C has interrupted it.
        {"Ctrl+C in line mode", "C-c", 0, 128 + SIGINT, true},
        {"a crash (SIGSEGV)", "", SIGSEGV, SEGV_STATUS},
        {"a crash (SIGABRT)", "", SIGABRT, 128 + SIGABRT},
    };
    // The other signals whose default action ends the process: it still does, after the
    // terminal is given back.
    for (int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGSYS,
                       SIGTRAP, SIGSTKFLT, SIGPWR, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
#if defined(RIPPLEX_UNDER_EMULATOR)
        if (signal == SIGRTMAX) {
            continue; // qemu-user delivers neither of the two highest real-time signals
        }
#endif
        endings.push_back({"signal " + std::to_string(signal), "", signal, 128 + signal});
    }
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TearDown();
        SetUp();
        if (!started("", "")) {
            return;
        }
        awaitDrawing();
        if (HasFatalFailure()) {
            return;
        }
        if (ending.lineMode) {
            const std::string tty = tmux->paneFormat("#{pane_tty}");
            ASSERT_EQ(ripplex::runTool({"stty", "-F", tty.substr(0, tty.find('\n')), "icanon"}, {},
                                       folder),
                      0);
        }
        if (ending.signal != 0) {
            ASSERT_EQ(kill(programPid(), ending.signal), 0);
        } else {
            ASSERT_EQ(tmux->sendKeys(ending.keys), 0);
        }
        std::optional<int> status = awaitEnd();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_EQ(*status, ending.status);
        expectSettingsRestored();
        EXPECT_EQ(tmux->capture().find("48;2;"), std::string::npos); // the text screen is back
    }
}

// Stopped by a job-control signal, the program gives the terminal back (the shell's screen and
// settings) and stops; brought back with fg it takes the terminal again, redraws the picture
// (a paused one too) and takes keys.
TEST_F(TerminalDisplay, AStoppedProgramGivesTheTerminalBackAndTakesItAgain) {
    const auto paused = headlessPicture({}, "+3 space +20 esc");
    const auto unlit = headlessPicture({}, "+3 space +20 l +20 esc");
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(testing::Message() << "signal " << signal);
        TearDown();
        SetUp();
        if (!started("", "+3 space", true)) {
            return;
        }
        EXPECT_LT(awaitPicture(paused).meanError, GOOD_MATCH);
        ASSERT_EQ(kill(programPid(), signal), 0);
        std::optional<std::string> stopped = awaitFile("stopped.txt", 10s);
        ASSERT_TRUE(stopped.has_value()) << "the program did not stop";
        EXPECT_EQ(std::stoi(*stopped), 128 + signal);
        ASSERT_TRUE(awaitFile("during.txt", 5s).has_value());
        expectSettingsRestored("during.txt");
        EXPECT_EQ(tmux->paneFormat("#{alternate_on} #{cursor_flag}"), "0 1\n");

        std::ofstream(folder + "/resume");
        PaneMatch shown = awaitPicture(paused);
        EXPECT_LT(shown.meanError, GOOD_MATCH);
        EXPECT_EQ(shown.colouredOutside, 0);
        ASSERT_EQ(tmux->sendKeys("l"), 0);
        EXPECT_LT(awaitPicture(unlit).meanError, GOOD_MATCH);
        ASSERT_EQ(tmux->sendKeys("Escape"), 0);
        std::optional<int> status = awaitEnd();
        ASSERT_TRUE(status.has_value()) << "Esc did not end the program after fg";
        EXPECT_EQ(*status, 1);
        expectSettingsRestored();
    }
}

// A paste of 1,000 keys fills the keyboard buffer and the rest is dropped, so Esc soon acts.
TEST_F(TerminalDisplay, APasteDoesNotHoldKeysBack) {
    if (!started("", "")) {
        return;
    }
    awaitDrawing();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(tmux->tmux({"send-keys", "-l", std::string(1000, 'x')}), 0);
    expectEscapeEnds();
}

// A terminal of far more cells than the screen has pixels: Esc still acts at once.
TEST_F(TerminalDisplay, AHugeTerminalStillTakesKeys) {
    if (!started("", "")) {
        return;
    }
    awaitDrawing();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(tmux->tmux({"resize-window", "-x", "5000", "-y", "3000"}), 0);
    ASSERT_EQ(tmux->paneSize(), std::make_pair(5000, 3000));
    std::this_thread::sleep_for(1s); // the program draws at the new size
    expectEscapeEnds();
}

// Alt with a key arrives as Esc and the key at once: it is not Esc. Alt+Enter (full screen,
// which the terminal has not) and Alt with letters leave the program running; Esc still ends it.
TEST_F(TerminalDisplay, AltKeysAreNotEsc) {
    if (!started("", "")) {
        return;
    }
    awaitDrawing();
    if (HasFatalFailure()) {
        return;
    }
    for (const char* key : {"M-Enter", "M-x", "M-q", "M-["}) {
        ASSERT_EQ(tmux->sendKeys(key), 0);
        EXPECT_FALSE(awaitFile("status.txt", 1s).has_value()) << key << " ended the program";
    }
    expectEscapeEnds();
}

TEST_F(TerminalDisplay, AQuitBeforeTheDisplayOpensLeavesTheTerminalAlone) {
    if (!started("-bogus", "")) {
        return;
    }
    std::optional<int> status = awaitEnd();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    expectSettingsRestored();
    EXPECT_NE(tmux->capture().find("-bogus"), std::string::npos);
}

} // namespace

namespace {

// F11: the palette view at the right of the pane, each entry's index on its colour, a * after
// the entries the screen uses; F11 again gives the picture its room back.
TEST_F(TerminalDisplay, F11ShowsThePaletteViewAndHidesIt) {
    ripplex::RunResult headless = ripplex::runRipplex({}, "+40 space +3 esc");
    IndexedPng paused;
    std::string why;
    ASSERT_TRUE(readIndexedPng(headless.capture, paused, why)) << why;
    std::vector<std::uint8_t> picture;
    std::vector<bool> used(256);
    for (std::uint8_t index : paused.indices) {
        picture.insert(picture.end(), &paused.palette[index * 3], &paused.palette[index * 3 + 3]);
        used[index] = true;
    }
    if (!started("", "+40 space")) {
        return;
    }
    EXPECT_LT(awaitPicture(picture).meanError, GOOD_MATCH);

    ASSERT_EQ(tmux->sendKeys("F11"), 0);
    const int left = 120 - 64, top = (40 - 17) / 2;
    // The view is there whole once its last index is drawn and the pane holds still.
    auto lastIndexDrawn = [&](const std::string& text) {
        const std::vector<std::vector<Cell>> rows = ripplex::parsePane(text);
        const std::size_t at = left + 15 * 4;
        return rows.size() > static_cast<std::size_t>(top + 16) && rows[top + 16].size() > at + 2 &&
               rows[top + 16][at].symbol == U'2' && rows[top + 16][at + 1].symbol == U'5' &&
               rows[top + 16][at + 2].symbol == U'5';
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string pane, before;
    while (!lastIndexDrawn(pane = tmux->capture()) || pane != before) {
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        before = pane;
        std::this_thread::sleep_for(200ms);
    }
    const std::vector<std::vector<Cell>> cells = ripplex::parsePane(pane);
    ASSERT_GT(cells.size(), static_cast<std::size_t>(top + 17));
    int wrongCells = 0;
    for (int index = 0; index < 256; ++index) {
        const std::vector<Cell>& row = cells[top + 1 + index / 16];
        char expected[8];
        std::snprintf(expected, sizeof expected, "%3d%c", index, used[index] ? '*' : ' ');
        for (int k = 0; k < 4; ++k) {
            const std::size_t column = static_cast<std::size_t>(left + (index % 16) * 4 + k);
            // The pane's capture leaves out a row's trailing blanks.
            if (column >= row.size() && expected[k] == ' ' && column == 119) {
                continue;
            }
            const bool right =
                column < row.size() && row[column].symbol == static_cast<char32_t>(expected[k]) &&
                row[column].coloured && row[column].bg[0] == paused.palette[index * 3] &&
                row[column].bg[1] == paused.palette[index * 3 + 1] &&
                row[column].bg[2] == paused.palette[index * 3 + 2];
            wrongCells += !right;
        }
    }
    EXPECT_EQ(wrongCells, 0) << pane;

    ASSERT_EQ(tmux->sendKeys("F11"), 0);
    const PaneMatch hidden = awaitPicture(picture);
    EXPECT_LT(hidden.meanError, GOOD_MATCH);
    EXPECT_EQ(hidden.colouredOutside, 0);
    EXPECT_EQ(tmux->capture().find("programmed"), std::string::npos);
    expectEscapeEnds();
}

// In a narrow terminal the view is drawn narrower (cells of the index alone), its counts cut to
// its width; where even that does not fit, a line says so. Nothing runs past the edge, so the
// screen never scrolls and the counts stay on their row.
TEST_F(TerminalDisplay, ThePaletteViewFitsANarrowTerminal) {
    if (!started("", "+40 space")) {
        return;
    }
    awaitDrawing();
    auto rowText = [](const std::vector<std::vector<Cell>>& rows, std::size_t row) {
        std::string text;
        for (const Cell& cell : row < rows.size() ? rows[row] : std::vector<Cell>()) {
            text += cell.symbol < 128 ? static_cast<char>(cell.symbol) : '?';
        }
        return text;
    };
    // The row's text from column at on (empty where the row is shorter).
    auto from = [](const std::string& text, std::size_t at) {
        return text.size() > at ? text.substr(at) : std::string();
    };
    auto awaitRow = [&](std::size_t row, const std::string& start, std::size_t at) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            text = rowText(ripplex::parsePane(tmux->capture()), row);
            if (from(text, at).rfind(start, 0) == 0) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return text;
    };
    ASSERT_EQ(tmux->tmux({"resize-window", "-x", "50", "-y", "24"}), 0);
    ASSERT_EQ(tmux->sendKeys("F11"), 0);
    const int top = (24 - 17) / 2, left = 50 - 48;
    // The whole last row awaited: a capture may catch the view half drawn.
    const std::string lastRow = "240241242243244245246247248249250251252253254255";
    EXPECT_EQ(from(awaitRow(top + 16, lastRow, left), left), lastRow);
    const std::vector<std::vector<Cell>> view = ripplex::parsePane(tmux->capture());
    EXPECT_EQ(from(rowText(view, top), left).rfind("programmed ", 0), 0u) << rowText(view, top);
    EXPECT_EQ(from(rowText(view, top + 1), left).substr(0, 9), "  0  1  2");

    ASSERT_EQ(tmux->tmux({"resize-window", "-x", "40", "-y", "24"}), 0);
    EXPECT_EQ(from(awaitRow(0, "palette view: needs 48 columns", 0), 0).substr(0, 30),
              "palette view: needs 48 columns");
    expectEscapeEnds();
}

} // namespace

namespace {

// A terminal that stops reading (its pseudo-terminal's other side never read) holds back the
// drawing, never the keys: Esc still ends the program, which gives up on the screen it cannot
// leave; the terminal's own open file is left blocking, as the shell had it.
TEST(TerminalDisplayStalled, EscEndsTheProgramWhenTheTerminalStopsReading) {
    int master = -1, slave = -1;
    winsize size{24, 80, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close_range(3, ~0u, 0);
        char* const env[] = {const_cast<char*>("RIPPLEX_DISPLAY=terminal"),
                             const_cast<char*>("RIPPLEX_TERMINAL=symbols"),
                             const_cast<char*>("TERM=xterm-256color"), nullptr};
        execle(RIPPLEX_BINARY, RIPPLEX_BINARY, nullptr, env);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Long enough for the first picture to fill what the terminal holds.
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    const std::optional<int> status = ripplex::waitFor(pid, 5s);
    if (!status) {
        ripplex::killAndReap(pid);
    }
    EXPECT_EQ(status, std::optional<int>(1)) << "Esc did not end the program within 5 s";
    EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
    close(master);
    close(slave);
}

} // namespace
