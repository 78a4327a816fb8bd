// The browser display under viewers, whole processes:
//   ripplex_browser_bench RIPPLEX cpu REPETITIONS SECONDS
//     the program's CPU paced at 30 passes a second with one viewer that decodes every frame,
//     against the same run headless, interleaved; prints a Markdown section with the medians.
//   ripplex_browser_bench RIPPLEX load VIEWERS SECONDS
//     VIEWERS viewers for the whole run; every viewer's last picture must equal the capture at
//     the end (status 1 otherwise); prints what each received.
#include "tests/support/child_process.h"
#include "tests/support/png_read.h"
#include "tests/support/web_client.h"

#include "host/media/screen_colours.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// One child process and what is needed to reach it. The port stays 0 and the token empty for a run
// without the browser display.
struct Run {
    std::string folder;
    pid_t pid = -1;
    std::uint16_t port = 0;
    std::string token;
};

std::string freshFolder() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, and it
    // then holds the folder's real name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ripplex-browser-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

// Starts the program paced at 30 for seconds, on the display given; for the browser waits for
// its URL.
Run start(const std::string& program, const std::string& display, int seconds) {
    Run run;
    run.folder = freshFolder();
    // The length of the run is set by the key script: 10 seconds at 30 passes a second gives "+300
    // esc".
    run.pid = ripplex::spawnProgram({program},
                                    {"RIPPLEX_DISPLAY=" + display, "RIPPLEX_FPS=30",
                                     "RIPPLEX_KEYS=+" + std::to_string(30 * seconds) + " esc",
                                     "RIPPLEX_CAPTURE=" + run.folder + "/end.png"},
                                    run.folder);
    if (display != "browser") {
        return run;
    }
    static const std::string LINE = "ripplex: browser display at http://127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // The child is still writing this file while it is polled, so the whole file is read
        // afresh each time.
        const std::string err = ripplex::readWhole(run.folder + "/stderr.txt");
        const std::size_t at = err.find(LINE);
        const std::size_t end = err.find('\n', at);
        // The newline must be there too: without it the line may be half written and the port or
        // token cut short. When LINE is not found, at is npos and the search for the newline finds
        // nothing either.
        if (at != std::string::npos && end != std::string::npos) {
            // stoi stops at the slash after the port. The token runs from behind "/?token=", 8
            // characters, to the end of the line.
            run.port = static_cast<std::uint16_t>(std::stoi(err.substr(at + LINE.size())));
            const std::size_t tokenAt = err.find("/?token=", at);
            run.token = err.substr(tokenAt + 8, end - tokenAt - 8);
            return run;
        }
        std::this_thread::sleep_for(10ms);
    }
    std::fprintf(stderr, "no URL from the program\n");
    std::exit(2);
}

// The child's CPU seconds (user + system) once it ends.
double finish(Run& run) {
    int status = 0;
    struct rusage usage {};
    // wait4 blocks until this child ends and reports the usage of this child alone, so earlier
    // runs do not add to the figure.
    wait4(run.pid, &status, 0, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One viewer for the whole run: decodes every frame into the picture as a page would, to
// red, green and blue, until the end.
struct Viewer {
    ripplex::PagePicture picture;
    std::vector<std::uint8_t> rgb;
    bool opened = false, ended = false, malformed = false;
    int messages = 0;

    // Runs on a thread of its own until the connection yields no more messages or stays silent for
    // 30 seconds. The fields are plain, so the owner reads them only after joining the thread.
    void watch(const Run& run) {
        ripplex::WebSocketClient client;
        int status = 0;
        const std::string host = "127.0.0.1:" + std::to_string(run.port);
        opened = client.open(run.port, "/ws?token=" + run.token, host, "http://" + host, status);
        while (opened) {
            bool text = false;
            auto message = client.read(text, 30s);
            if (!message) {
                break;
            }
            ++messages;
            if (text) {
                // Once set, ended stays set, whatever text follows. The loop does not stop here
                // but reads on until the connection gives nothing more.
                ended = ended || std::string(message->begin(), message->end()) == "ended";
            } else if (picture.apply(*message)) {
                // Converted after each applied frame, so that rgb is left holding the last
                // picture, the one load compares with the capture.
                rgb = picture.rgb(host::LEVEL_COMPONENTS.data());
            } else {
                malformed = true;
            }
        }
    }
};

// Expands the indexed capture to three bytes a pixel, the layout of Viewer::rgb: index 2 copies
// palette bytes 6, 7 and 8. An unreadable file gives an empty vector, which load counts as a
// failure for every viewer.
std::vector<std::uint8_t> captureRgb(const std::string& path) {
    IndexedPng png;
    std::string why;
    std::vector<std::uint8_t> rgb;
    if (!readIndexedPng(path, png, why)) {
        return rgb;
    }
    for (std::uint8_t index : png.indices) {
        rgb.insert(rgb.end(), &png.palette[index * 3], &png.palette[index * 3 + 3]);
    }
    return rgb;
}

// Takes a copy because it sorts. The list must not be empty; for an even count the upper of the
// two middle values is returned, so four runs give the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Headless and browser runs alternate, so that a slow change in the machine's load falls on both
// sets of figures alike.
int cpu(const std::string& program, int repetitions, int seconds) {
    std::vector<double> headless, browser;
    for (int i = 0; i < repetitions; ++i) {
        Run alone = start(program, "none", seconds);
        headless.push_back(finish(alone));
        Run served = start(program, "browser", seconds);
        Viewer viewer;
        // The viewer has to start before finish, which blocks until the program has ended. The
        // join comes before viewer's fields are read.
        std::thread watching([&] { viewer.watch(served); });
        browser.push_back(finish(served));
        watching.join();
        if (!viewer.ended || viewer.malformed) {
            std::fprintf(stderr, "the viewer did not see the run through\n");
            return 1;
        }
        std::filesystem::remove_all(alone.folder);
        std::filesystem::remove_all(served.folder);
    }
    const double a = median(headless), b = median(browser);
    std::printf("\n## Browser display\n\n");
    std::printf("CPU of the program paced at 30 passes a second for %d s, one viewer decoding "
                "every frame (`ripplex_browser_bench cpu`, median of %d interleaved runs):\n\n",
                seconds, repetitions);
    std::printf("| run | CPU seconds | %% of a core | ratio |\n|---|---|---|---|\n");
    // CPU time over the nominal run time: 1.5 CPU seconds in a 10 second run print as 15.0 %.
    std::printf("| headless | %.3f | %.1f %% | 1.00 |\n", a, 100 * a / seconds);
    std::printf("| browser, one viewer | %.3f | %.1f %% | %.2f |\n", b, 100 * b / seconds, b / a);
    return 0;
}

int load(const std::string& program, int viewers, int seconds) {
    Run run = start(program, "browser", seconds);
    // Sized in full before the first thread starts: each thread keeps a reference to its element,
    // which a growing vector would move.
    std::vector<Viewer> watching(static_cast<std::size_t>(viewers));
    std::vector<std::thread> threads;
    for (Viewer& viewer : watching) {
        threads.emplace_back([&viewer, &run] { viewer.watch(run); });
    }
    // Only the wait matters here, the CPU figure is dropped. The capture is read after the program
    // has ended and the viewers have been joined.
    finish(run);
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::uint8_t> capture = captureRgb(run.folder + "/end.png");
    // fewest starts above any expected count, so that the first viewer replaces it.
    int good = 0, fewest = 1 << 30, most = 0;
    for (const Viewer& viewer : watching) {
        // Adds 1 only if all the conditions hold. The check for an empty capture keeps a viewer
        // without a picture from matching a capture that could not be read.
        good += viewer.opened && viewer.ended && !viewer.malformed && !capture.empty() &&
                viewer.rgb == capture;
        fewest = std::min(fewest, viewer.picture.updates);
        most = std::max(most, viewer.picture.updates);
    }
    std::printf("%d viewers for %d s: %d ended with the capture's picture; frame updates a "
                "viewer %d to %d\n",
                viewers, seconds, good, fewest, most);
    std::filesystem::remove_all(run.folder);
    return good == viewers ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s RIPPLEX cpu REPETITIONS SECONDS | RIPPLEX load VIEWERS "
                     "SECONDS\n",
                     argv[0]);
        return 2;
    }
    // Made absolute so that the path holds whatever directory the child runs in.
    const std::string program = std::filesystem::absolute(argv[1]).string();
    const std::string mode = argv[2];
    // atoi gives 0 for text that is not a number, which the check below turns into status 2.
    const int count = std::atoi(argv[3]), seconds = std::atoi(argv[4]);
    if (count < 1 || seconds < 1) {
        return 2;
    }
    if (mode == "cpu") {
        return cpu(program, count, seconds);
    }
    if (mode == "load") {
        return load(program, count, seconds);
    }
    return 2;
}
