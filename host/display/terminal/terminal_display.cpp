#include "host/display/terminal/display_terminal.h"

#include "host/display/held_keys.h"
#include "host/display/keymap_terminal.h"
#include "host/display/screen_changes.h"
#include "host/display/terminal/private/palette_view_terminal.h"
#include "host/display/terminal/private/terminal_session.h"
#include "host/display/terminal/terminal_cells.h"
#include "host/display/terminal/terminal_detect.h"
#include "host/display/terminal/terminal_graphics.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "host/terminal_text.h"
#include "pc/pc.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto ESCAPE_TIMEOUT = std::chrono::milliseconds(50); // a lone Esc, not a sequence
constexpr auto MIN_REDRAW_INTERVAL = std::chrono::milliseconds(16);
// Cells twice as high as wide, where the terminal gives no pixel size.
constexpr std::int64_t DEFAULT_CELL_WIDTH = 1;
constexpr std::int64_t DEFAULT_CELL_HEIGHT = 2;
// Synchronized output: the terminal shows what comes between these two at once.
constexpr char BEGIN_FRAME[] = "\x1b[?2026h";
constexpr char END_FRAME[] = "\x1b[?2026l";

winsize terminalSize() {
    winsize size{};
    if (ioctl(host::sessionTerminal(), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
        size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
    }
    return size;
}

// The status (plain ASCII) on the terminal's last row, in reverse video, cut to its width; the
// rest of the row is cleared (a longer status before may have been there).
std::string statusLine(const std::string& text, const winsize& size) {
    std::string shown = text;
    shown.resize(std::min<std::size_t>(shown.size(), size.ws_col));
    return "\x1b[" + std::to_string(size.ws_row) + ";1H\x1b[0;7m" + shown + "\x1b[0m\x1b[K";
}

class TerminalDisplay : public host::Display {
  public:
    TerminalDisplay(int terminalFd, const termios& saved, const host::TerminalGraphics& graphics,
                    bool squarePixels)
        : terminalFd_(terminalFd), graphics_(graphics), squarePixels_(squarePixels),
          typedAhead_(graphics.typed) {
        lateAnswers_ = host::lateAnswersAfter(graphics, Clock::now());
        host::prepareTerminalSession(
            terminalFd, saved,
            graphics_.protocol != host::TerminalProtocol::symbols
                ? host::clearPictures(graphics_.protocol, graphics_.passthrough)
                : std::string());
    }

    ~TerminalDisplay() override {
        leave();
        host::endTerminalSession(terminalFd_);
    }

    void videoModeChanged(int mode) override {
        if (mode == PC_MODE_13H) {
            enter();
        } else {
            leave();
        }
    }

    void poll() override {
        if (!host::terminalSessionActive()) {
            return;
        }
        readKeys();
        if (sendUnsent()) {
            draw();
        }
    }

    void shutdown() override { leave(); }

    bool ownsTerminal() const override { return true; }

    void togglePaletteView() override {
        paletteShown_ = !paletteShown_;
        host::askRedraw(); // the screen moves over to make room, or back
    }

    // The host's notice on the status row, which the picture leaves to it while there is one
    // (and takes back, drawn again whole, once there is none).
    void showNotice(const std::string& text) override {
        if (text.empty() && !status_.empty()) {
            host::askRedraw();
        }
        status_ = text;
        statusChanged_ = true;
    }

    // On the status row, while the program works before its first picture.
    void showProgress(const std::string& text) override {
        if (!host::terminalSessionActive() || !sendUnsent()) {
            return;
        }
        status_ = host::escapeForTerminal(text);
        if (text.empty()) {
            host::askRedraw(); // the row the status took is drawn again
            return;
        }
        out_ = statusLine(status_, terminalSize());
        sent_ = 0;
        sendUnsent();
    }

  private:
    void enter() {
        if (host::terminalSessionActive()) {
            return;
        }
        host::enterTerminalSession();
        pending_.clear();
        pending_.swap(typedAhead_);
        drawnOnce_ = false;
    }

    void leave() {
        if (!host::terminalSessionActive()) {
            return;
        }
        // The rest of the last draw first: the screen is left after whole sequences.
        host::writeToTerminal(out_.data() + sent_, out_.size() - sent_);
        sent_ = out_.size();
        host::leaveTerminalSession();
    }

    void readKeys() {
        char buffer[256];
        const Clock::time_point now = Clock::now();
        // Reads only what is there, so that the read never waits, even in line mode set
        // behind the program's back. A signal that interrupts it ends the reading, to be acted
        // on at once.
        for (;;) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) {
                break;
            }
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            pending_ += host::takeLateAnswers(
                lateAnswers_, std::string_view(buffer, static_cast<std::size_t>(n)), now);
            lastInput_ = now;
        }
        pending_ += host::takeLateAnswers(lateAnswers_, {}, now); // a held piece may time out
        host::dropGraphicsAnswers(pending_);
        presses_.clear();
        heldKeys_.settle(now, presses_);
        if (!pending_.empty()) {
            host::TerminalKeys keys =
                host::decodeTerminalKeys(pending_, now - lastInput_ >= ESCAPE_TIMEOUT);
            for (char byte : keys.bytes) {
                pc::typeKey(static_cast<std::uint8_t>(byte));
            }
            for (host::HostKey key : keys.hostKeys) {
                heldKeys_.arrive(key, now, presses_); // a held key's repeats make no press
            }
        }
        for (host::HostKey key : presses_) {
            host::actOnHostKey(*this, key); // a screenshot's line is held with the other output
        }
    }

    // Draws the screen when it changed or the terminal was resized, at most once per poll
    // (one pass of the machine) and at most 60 times a second.
    void draw() {
        const Clock::time_point now = Clock::now();
        if (drawnOnce_ && now - lastDraw_ < MIN_REDRAW_INTERVAL) {
            return;
        }
        const winsize size = terminalSize();
        // A cell is xpixel / col wide and ypixel / row high: in units of 1 / (col * row) pixel,
        // xpixel * row wide and ypixel * col high.
        std::int64_t cellWidth = DEFAULT_CELL_WIDTH;
        std::int64_t cellHeight = DEFAULT_CELL_HEIGHT;
        if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
            cellWidth = std::int64_t{size.ws_xpixel} * size.ws_row;
            cellHeight = std::int64_t{size.ws_ypixel} * size.ws_col;
        }
        // The status, while there is one, takes the last row from the picture in half blocks.
        // The palette view, when shown,
        // takes the right of the terminal; the picture keeps the rest, in symbols or in pixels.
        // Where the view does not fit, a line saying so takes the first row and the picture the
        // rows below.
        const int statusRows = !status_.empty() && size.ws_row > 2 ? 1 : 0;
        const int shownRows = size.ws_row - statusRows;
        const int view = paletteShown_ ? host::terminalViewColumns(size.ws_col) : 0;
        const int viewColumns = view > 0 ? view + 1 : 0;
        const int noticeRows = paletteShown_ && view == 0 && shownRows > 1 ? 1 : 0;
        const int columns = std::max(1, size.ws_col - viewColumns);
        const int rows = shownRows - noticeRows;
        host::PictureCells place = host::placeTerminalPicture(columns, rows, cellWidth, cellHeight);
        place.top += noticeRows;
        // In pixels the picture leaves the last row free anyway (so that no protocol scrolls the
        // screen): the status takes it there.
        const int pixelRows = size.ws_row - noticeRows;
        host::PixelPicture picture = host::placeTerminalPixels(
            columns, pixelRows, size.ws_xpixel * columns / size.ws_col,
            size.ws_ypixel * pixelRows / size.ws_row, graphics_, squarePixels_);
        picture.top += noticeRows;
        const pc::DacTable& dac = pc::dacTable();
        const std::uint8_t* frame = pcFrameMemory();
        const bool retaken = host::takeRedraw();
        // The cells' place counts only for a picture in cells (the status's row moves it).
        const bool resized = !drawnOnce_ || retaken || !(picture == picture_) ||
                             (picture.scale == 0 && !(place == place_));
        const pc::DacActivity& activity = pc::dacActivity();
        if (drawnOnce_ && !resized && !statusChanged_ && !drawn_.changed(frame, dac, activity)) {
            return;
        }
        statusChanged_ = false;
        if (picture.scale == 0) {
            // The cells of the last pass are those of the frame drawn then: only the changes
            // are worked out again while the grid and the colours stay.
            const bool sameCells = !resized && dac == drawn_.dac();
            host::screenAsHalfBlocks(frame, host::expandPalette(dac), place.columns, place.rows,
                                     cells_, sameCells ? drawn_.frame() : nullptr);
        }
        drawn_.take(frame, dac, activity);
        lastDraw_ = now;
        drawnOnce_ = true;
        std::string& out = out_;
        out.clear();
        if (graphics_.synchronized) {
            out += BEGIN_FRAME;
        }
        if (resized) {
            out += "\x1b[0m";
            out += host::picturesToClear()
                       ? host::clearPictures(graphics_.protocol, graphics_.passthrough)
                       : "\x1b[2J";
            place_ = place;
            picture_ = picture;
        }
        if (picture.scale > 0) {
            host::appendPicture(out, picture_, drawn_.frame(), drawn_.dac(), graphics_);
        } else {
            host::appendHalfBlocks(out, place_, cells_, shown_, resized);
        }
        if (paletteShown_ && view > 0) {
            const int top = std::max(0, (shownRows - host::TERMINAL_VIEW_ROWS) / 2);
            host::appendTerminalPaletteView(out, size.ws_col - view, top, shownRows - top, view,
                                            drawn_.dac(), drawn_.frame(), pc::dacActivity());
        } else if (paletteShown_) {
            host::appendTerminalViewTooNarrow(out, size.ws_col);
        }
        if (!status_.empty()) {
            out += statusLine(status_, size);
        }
        if (graphics_.synchronized) {
            out += END_FRAME;
        }
        sent_ = 0;
        sendUnsent();
    }

    // Sends what the terminal takes now of the last draw's text; true when all of it is sent.
    // The rest waits for the next pass, so that a terminal that stops reading holds back the
    // drawing, never the keys.
    bool sendUnsent() {
        while (sent_ < out_.size()) {
            const ssize_t n =
                write(host::sessionTerminal(), out_.data() + sent_, out_.size() - sent_);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return false;
            }
            // Written, or refused for good (the text is dropped, as a blocking write would).
            sent_ = n > 0 ? sent_ + static_cast<std::size_t>(n) : out_.size();
            host::terminalTookOutput();
        }
        return true;
    }

    int terminalFd_; // the terminal as the session draws on it, closed with the display
    host::TerminalGraphics graphics_;
    bool squarePixels_ = false;
    host::PictureCells place_;
    host::PixelPicture picture_;
    std::string typedAhead_;        // keys typed while the terminal was asked about its graphics
    std::string pending_;           // key bytes that may be the start of an escape sequence
    host::LateAnswers lateAnswers_; // the query's answers that may still come
    host::HeldKeys heldKeys_;
    std::vector<host::HostKey> presses_; // of the host keys, in a pass
    Clock::time_point lastInput_{};
    Clock::time_point lastDraw_{};
    bool drawnOnce_ = false;
    host::ScreenChanges drawn_; // the screen as last drawn
    bool paletteShown_ = false;
    std::string status_; // on the last row: the host's notice, or the start-up's progress
    bool statusChanged_ = false;
    std::vector<host::HalfBlockCell> cells_;
    host::ShownCells shown_; // the half blocks on the terminal, to draw only what changes
    std::string out_;        // what a draw writes, its room kept from one to the next
    std::size_t sent_ = 0;   // how much of out_ the terminal has taken
};

} // namespace

namespace host {

std::unique_ptr<Display> makeTerminalDisplay(const DisplayOptions& options, std::string& message) {
    if (std::string refusal = terminalDisplayRefusal(); !refusal.empty()) {
        message = std::move(refusal);
        return nullptr;
    }
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        message = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return nullptr;
    }
    int terminalFd = openTerminalForDrawing();
    if (terminalFd < 0) {
        message = std::strerror(errno);
        return nullptr;
    }
    winsize size{};
    const bool knownCellSize =
        ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
    const TerminalGraphics graphics = chooseTerminalGraphics(
        parseTerminalProtocol(options.setting("terminal")).value_or(std::nullopt), environ,
        STDIN_FILENO, terminalFd, knownCellSize, tmuxAllowsPassthrough);
    return std::make_unique<TerminalDisplay>(terminalFd, saved, graphics, options.squarePixels);
}

PictureCells placeTerminalPicture(int columns, int rows, std::int64_t cellWidth,
                                  std::int64_t cellHeight) {
    PictureCells place;
    if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0) {
        return place;
    }
    // 4:3 takes (4 / 3) * cellHeight / cellWidth cells per row, in whole numbers: a floating
    // point quotient can land either side of a whole count (63.99... on x87 for 64).
    // More cells than the screen has pixels show nothing more and only cost drawing time.
    const int usableColumns = std::min(columns, PC_SCREEN_WIDTH);
    const int usableRows = std::min(rows, PC_SCREEN_HEIGHT);
    auto width = usableRows * 4 * cellHeight / (3 * cellWidth);
    auto height = std::int64_t{usableRows};
    if (width > usableColumns) {
        width = usableColumns;
        height = usableColumns * 3 * cellWidth / (4 * cellHeight);
    }
    place.columns = static_cast<int>(width);
    place.rows = static_cast<int>(height);
    place.left = (columns - place.columns) / 2;
    place.top = (rows - place.rows) / 2;
    return place;
}

} // namespace host
