// For the terminal tests: a private tmux server whose one pane runs a shell script, and the
// pane's screen read back as cells of colour.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/ripplex_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ripplex {

// Drives a terminal program inside its own tmux server and turns what the pane shows into data a
// test can compare. Tmux::start writes the script to the folder and opens a detached session on
// it; sendKeys then types into the pane, and capture fetches the screen as text through a file in
// the same folder. parsePane walks that text once, carrying the current colours in a pen that is
// copied into a Cell for each symbol. coverage gives the foreground's share of a cell, with which
// its two colours can be weighed into one.
struct Cell {
    char32_t symbol = U' ';
    int fg[3] = {192, 192, 192};
    int bg[3] = {0, 0, 0};
    bool coloured = false; // drawn with a truecolour background
};

// The part of a cell that a block symbol covers with its foreground colour.
inline double coverage(char32_t c) {
    if (c == U' ' || c == 0xA0) {
        return 0;
    }
    if (c == 0x2588) {
        return 1;
    }
    if (c >= 0x2581 && c <= 0x2587) {
        // U+2582 gives 2 / 8 = 0.25.
        return (c - 0x2580) / 8.0; // lower eighths
    }
    if (c >= 0x2589 && c <= 0x258F) {
        // These blocks shrink as the code rises: U+2589 gives 7/8, U+258F 1/8.
        return (0x2590 - c) / 8.0; // left eighths
    }
    switch (c) {
    case 0x2580:
    case 0x2584:
    case 0x258C:
    case 0x2590:
    case 0x259A:
    case 0x259E:
        return 0.5;
    case 0x2594:
    case 0x2595:
        return 1 / 8.0;
    case 0x2596:
    case 0x2597:
    case 0x2598:
    case 0x259D:
        return 0.25;
    case 0x2599:
    case 0x259B:
    case 0x259C:
    case 0x259F:
        return 0.75;
    case 0x2591:
        return 0.25;
    case 0x2592:
        return 0.5;
    case 0x2593:
        return 0.75;
    default:
        return 0.5; // another symbol: about half its cell
    }
}

// The screen of `tmux capture-pane -p -e`: rows of cells, SGR colours applied.
inline std::vector<std::vector<Cell>> parsePane(const std::string& text) {
    // Starts with one open row, so a newline at the end of the text leaves an empty last row.
    std::vector<std::vector<Cell>> rows(1);
    Cell pen;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = text.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
            if (end == std::string::npos) {
                // A sequence cut off by the end of the text ends the parse; the rows read so far
                // are kept.
                break;
            }
            if (text[end] == 'm') {
                std::vector<int> p;
                std::string number;
                for (std::size_t k = i + 2; k <= end; ++k) {
                    if (text[k] == ';' || text[k] == 'm') {
                        // An empty parameter counts as 0, which makes a bare "ESC[m" a reset.
                        p.push_back(number.empty() ? 0 : std::stoi(number));
                        number.clear();
                    } else {
                        number += text[k];
                    }
                }
                for (std::size_t k = 0; k < p.size(); ++k) {
                    if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        int* target = p[k] == 38 ? pen.fg : pen.bg;
                        for (int n = 0; n < 3; ++n) {
                            target[n] = p[k + 2 + n];
                        }
                        if (p[k] == 48) {
                            pen.coloured = true;
                        }
                        // Steps over the mode and the three components: in 48;2;0;0;39 they would
                        // otherwise be taken for a reset and a default foreground.
                        k += 4;
                    } else if (p[k] == 0) {
                        pen = Cell{};
                    } else if (p[k] == 39) {
                        pen.fg[0] = pen.fg[1] = pen.fg[2] = 192;
                    } else if (p[k] == 49) {
                        pen.bg[0] = pen.bg[1] = pen.bg[2] = 0;
                        pen.coloured = false;
                    }
                }
            }
            i = end + 1;
        } else {
            // Decodes UTF-8: the lead byte gives the length and the top bits, each following byte
            // six more. E2 96 80 goes 0x2, 0x96, 0x2580.
            char32_t symbol = c;
            std::size_t length = 1;
            if (c >= 0xF0) {
                symbol = c & 0x07, length = 4;
            } else if (c >= 0xE0) {
                symbol = c & 0x0F, length = 3;
            } else if (c >= 0xC0) {
                symbol = c & 0x1F, length = 2;
            }
            for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
                symbol = (symbol << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            Cell cell = pen;
            cell.symbol = symbol;
            // One cell per symbol, so an index in the row is a column only while symbols are one
            // column wide.
            rows.back().push_back(cell);
            i += length;
        }
    }
    return rows;
}

// A tmux server of its own (socket in folder), 120x40, no status line.
class Tmux {
  public:
    explicit Tmux(const std::string& folder) : folder_(folder), socket_(folder + "/tmux.sock") {}
    // The detached server would outlive the test without this.
    ~Tmux() { tmux({"kill-server"}); }
    // A copy's destructor would end the server that the original still uses.
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts the pane with the script; false when tmux cannot be started.
    bool start(const std::string& script) {
        const std::string path = folder_ + "/pane.sh";
        {
            // The inner scope closes the file, so the script is wholly written before the pane's
            // shell reads it.
            std::ofstream out(path);
            out << script;
        }
        // The lone ";" argument is tmux's own command separator, so the status line goes in the
        // same call and the pane gets all 40 rows. The path is part of a shell command, so the
        // folder's name must need no quoting.
        return tmux({"new-session", "-d", "-x", "120", "-y", "40", "sh " + path, ";", "set-option",
                     "status", "off"}) == 0;
    }

    int tmux(std::vector<std::string> args, const std::string& outFile = "") {
        // Server options have to precede the command; the empty configuration keeps the user's own
        // settings out.
        args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
        return runTool(args, {"TERM=xterm-256color"}, folder_, outFile);
    }

    int sendKeys(const std::string& keys) { return tmux({"send-keys", keys}); }

    std::string capture() {
        const std::string out = folder_ + "/capture.txt";
        if (tmux({"capture-pane", "-p", "-e"}, out) != 0) {
            // A failed capture gives an empty text rather than the file of an earlier one.
            return "";
        }
        return readWhole(out);
    }

    // The pane's values for a format such as "#{pane_width} #{alternate_on}".
    std::string paneFormat(const std::string& format) {
        const std::string out = folder_ + "/format.txt";
        tmux({"display-message", "-p", format}, out);
        return readWhole(out);
    }

    std::pair<int, int> paneSize() {
        // Both stay 0 when tmux gives no text to read.
        int width = 0, height = 0;
        std::istringstream(paneFormat("#{pane_width} #{pane_height}")) >> width >> height;
        return {width, height};
    }

  private:
    std::string folder_;
    std::string socket_;
};

} // namespace ripplex
