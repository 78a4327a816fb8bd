// The settings on the command line, and the values every source takes: the host's options taken
// out of the command line, the order of the sources, yes or no in every spelling, quoted values
// in the file, names of another type's file, and the variables that are no setting.
#include "host/command_line.h"
#include "host/display/displays.h"
#include "host/exit_hints.h"
#include "host/settings.h"
#include "host/settings_file.h"
#include "tests/host/settings_from.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The outcome of takeHostArguments flattened into strings, so that a test can compare whole lists
// with ==.
struct Taken {
    std::vector<std::string> settings; // name=value|written
    std::vector<std::string> program;  // after argv[0]
    bool showSettings = false;
    // Set once a "--" has ended the host's options.
    bool ended = false;
};

// Runs takeHostArguments on the given arguments and expects it to succeed. The list is taken by
// value because argv points into its strings, which must stay alive and writable until the results
// have been copied out.
Taken take(std::vector<std::string> args) {
    std::vector<char*> argv;
    static char name[] = "ripplex";
    argv.push_back(name);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    host::HostArguments arguments;
    std::string message;
    EXPECT_TRUE(
        host::takeHostArguments(static_cast<int>(argv.size()), argv.data(), arguments, message))
        << message;
    Taken taken{{}, {}, arguments.showSettings, arguments.ended};
    for (const host::OptionSetting& s : arguments.settings) {
        taken.settings.push_back(s.name + "=" + s.value + "|" + s.written);
    }
    // Compares pointers, not text: the program must get the very argv[0] that was passed in. The
    // closing null is added by takeHostArguments, since the argv built above has none.
    EXPECT_EQ(arguments.program.front(), name);
    EXPECT_EQ(arguments.program.back(), nullptr);
    // Skips argv[0] at the front and the null at the end, from which no string could be built.
    for (std::size_t i = 1; i + 1 < arguments.program.size(); ++i) {
        taken.program.emplace_back(arguments.program[i]);
    }
    return taken;
}

using Strings = std::vector<std::string>;

TEST(CommandLineSettings, TheHostsOptionsAreTakenOutTheRestIsTheProgramsInOrder) {
    struct Case {
        Strings args, settings, program;
    };
    // Hyphens in an option become underscores in the setting's name, while the written form stays
    // for messages. An option that needs a value takes the next argument even if it starts with a
    // dash, as in "--keys -x". The bare and "--no-" forms work for yes-or-no settings, so
    // "--no-fps" is left to the program. A repeated option is kept twice, in order.
    const Case cases[] = {
        {{"--fps=60", "-ci"}, {"fps=60|--fps=60"}, {"-ci"}},
        {{"-grid", "4", "4", "--fps", "60", "-db"},
         {"fps=60|--fps 60"},
         {"-grid", "4", "4", "-db"}},
        {{"--record-frames=3", "--record_frames=4"},
         {"record_frames=3|--record-frames=3", "record_frames=4|--record_frames=4"},
         {}},
        {{"--fullscreen", "--no-aspect", "--aspect=off"},
         {"fullscreen=yes|--fullscreen", "aspect=no|--no-aspect", "aspect=off|--aspect=off"},
         {}},
        {{"--keys", "-x", "--capture="}, {"keys=-x|--keys -x", "capture=|--capture="}, {}},
        // Not the host's: the program's, which refuses them as it always did.
        {{"--no-fps", "--fulscreen", "--help", "--version", "-fps=3", "--FPS=3", "--no-aspect=1"},
         {},
         {"--no-fps", "--fulscreen", "--help", "--version", "-fps=3", "--FPS=3", "--no-aspect=1"}},
        // "--" ends them and is nobody's.
        {{"--fps=1", "--", "--fps=2", "--", "-ci"}, {"fps=1|--fps=1"}, {"--fps=2", "--", "-ci"}},
    };
    for (const Case& c : cases) {
        const Taken taken = take(c.args);
        EXPECT_EQ(taken.settings, c.settings) << c.args[0];
        EXPECT_EQ(taken.program, c.program) << c.args[0];
        EXPECT_FALSE(taken.showSettings);
    }
    // --settings raises a flag rather than becoming a setting. After "--" it belongs to the
    // program, and with a value it does not raise the flag.
    EXPECT_TRUE(take({"--settings", "--display=none"}).showSettings);
    EXPECT_FALSE(take({"--", "--settings"}).showSettings);
    EXPECT_TRUE(take({"--", "--settings"}).ended);
    EXPECT_FALSE(take({"--settings=1"}).showSettings);

    // Built by hand because take expects success: here --fps comes last and has no argument left
    // to be its value.
    static char name[] = "ripplex", fps[] = "--fps";
    char* argv[] = {name, fps, nullptr};
    host::HostArguments arguments;
    std::string message;
    EXPECT_FALSE(host::takeHostArguments(2, argv, arguments, message));
    EXPECT_EQ(message, "ripplex: --fps: needs a value (--fps=VALUE)");
}

// Reads the settings from the three sources at once, with env in place of the process's
// environment, so that the result does not depend on the variables set where the test runs. A null
// file means there is no settings file.
std::optional<host::Settings> readAll(const Environment& env, const host::SettingsFile* file,
                                      const std::vector<host::OptionSetting>& options,
                                      std::string& message) {
    return host::readSettings(
        [&](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        },
        file, options, message);
}

TEST(CommandLineSettings, TheCommandLineWinsOverTheEnvironmentWhichWinsOverTheFile) {
    // In the file each value comes with its line number. Both fps and memory are also in the
    // environment, and fps is on the command line twice, so each source has something to override.
    host::SettingsFile file{"/conf/ripplex.conf", {{"fps", {"5", 4}}, {"memory", {"8", 5}}}};
    const Environment env{{"RIPPLEX_FPS", "6"}, {"RIPPLEX_MEMORY", "9"}, {"RIPPLEX_ASPECT", "1"}};
    std::string message;
    auto settings =
        readAll(env, &file, {{"fps", "7", "--fps 7"}, {"fps", "8", "--fps=8"}}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->fps, 8u); // the last of the command line's
    EXPECT_EQ(settings->memoryMiB, 9u);
    // Captures settings by reference, so after the second readAll it reports on the new result.
    const auto sourceOf = [&](const char* name) {
        return host::settingSourceText(*settings, *host::findSetting(name));
    };
    EXPECT_EQ(sourceOf("fps"), "command line: --fps=8");
    EXPECT_EQ(sourceOf("memory"), "environment: RIPPLEX_MEMORY");
    EXPECT_EQ(sourceOf("display"), "default");
    // With the environment and the options gone, the file's own values show: fps is 5 again.
    settings = readAll({}, &file, {}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->fps, 5u);
    EXPECT_EQ(sourceOf("memory"), "\"/conf/ripplex.conf\" line 5");

    // Each option is checked, and a bad one is named as it was written.
    EXPECT_FALSE(
        readAll(env, &file, {{"fps", "fast", "--fps=fast"}, {"fps", "8", "--fps=8"}}, message));
    // The first --fps is refused although the later, valid one would have won.
    EXPECT_EQ(message, "ripplex: --fps=fast: not a number of passes a second from 0 (unpaced) to "
                       "1000");
    // The written option is 7 + 100000 = 100007 bytes long. The message keeps its first 64, the 7
    // of "--keys=" and 57 letters, then gives the full length, so that a huge value cannot flood
    // the terminal.
    const std::string huge = "--keys=" + std::string(100000, 'a');
    EXPECT_FALSE(readAll({}, nullptr, {{"keys", huge.substr(7), huge}}, message));
    EXPECT_EQ(message.rfind("ripplex: --keys=" + std::string(57, 'a') + "... (100007 bytes): ", 0),
              0u)
        << message.substr(0, 100);
    EXPECT_LT(message.size(), 300u);
    EXPECT_FALSE(readAll({}, nullptr, {{"display", "\x1b[2J", "--display \x1b[2J"}}, message));
    // The escape byte is shown as the text \x1b, so a terminal does not obey the sequence when the
    // message is printed.
    EXPECT_EQ(message.rfind("ripplex: --display \\x1b[2J: unknown display (use auto, ", 0), 0u)
        << message;
}

TEST(CommandLineSettings, YesOrNoInEverySpelling) {
    // An empty optional means the text is neither yes nor no. Case does not matter, but blanks,
    // other numbers and the short "y" are refused.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"1", true},
        {"yes", true},
        {"YES", true},
        {"True", true},
        {"on", true},
        {"0", false},
        {"no", false},
        {"False", false},
        {"OFF", false},
        {"y", std::nullopt},
        {"", std::nullopt},
        {"2", std::nullopt},
        {" yes", std::nullopt},
        {"yes!", std::nullopt},
    };
    for (const auto& [text, yes] : cases) {
        EXPECT_EQ(host::parseYesNo(text), yes) << text;
        std::string message;
        const auto settings =
            readFrom({{"RIPPLEX_ASPECT", text}, {"RIPPLEX_FULLSCREEN", text}}, message);
        EXPECT_EQ(settings.has_value(), yes.has_value()) << text << ": " << message;
        if (settings && yes) {
            EXPECT_EQ(settings->aspect, *yes) << text;
        } else {
            EXPECT_EQ(message,
                      "ripplex: RIPPLEX_ASPECT=\"" + std::string(text) + "\": use yes or no");
        }
    }
}

TEST(CommandLineSettings, AValueInTheFileMayStandInDoubleQuotes) {
    ScratchDir dir;
    const std::string path = dir.file("ripplex.conf");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(path) << "display = \"none\"\ncapture = \"a b.png\"\nkeys = \"\n"
                           "fullscreen = \"yes\"\n";
    host::SettingsFile file;
    std::string message;
    ASSERT_TRUE(host::readSettingsFile(path, file, message)) << message;
    auto settings = readAll({}, &file, {}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->display, "none");
    EXPECT_EQ(settings->capturePath, "a b.png");
    ASSERT_EQ(settings->keys.size(), 1u); // a lone quote is the key that types it
    EXPECT_EQ(settings->keys[0].value, '"');
    // A value is recorded without the quotes that enclosed it.
    EXPECT_EQ(settings->given.at("fullscreen").value, "yes");

    std::ofstream(path, std::ios::trunc) << "fps = \"fast\"\n";
    ASSERT_TRUE(host::readSettingsFile(path, file, message)) << message;
    EXPECT_FALSE(readAll({}, &file, {}, message));
    // The file itself reads without error; the fault appears when the value is checked. The
    // message shows the value as it stands in the file, its own quotes escaped inside the outer
    // ones.
    EXPECT_EQ(message, "ripplex: \"" + path +
                           "\" line 1: fps = \"\\\"fast\\\"\": not a number of passes a second "
                           "from 0 (unpaced) to 1000");
}

TEST(CommandLineSettings, ACaptureOrRecordingNamedAsAnotherTypeIsRefused) {
    // The ending decides, in either case of letters, and only the last one counts: out.png.webp is
    // refused as WebP, while out.jpg.png is accepted further down.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"RIPPLEX_CAPTURE", "out.jpg",
         "is written as PNG, not JPEG: give it a name ending in .png"},
        {"RIPPLEX_CAPTURE", "dir/OUT.JPEG", "is written as PNG, not JPEG"},
        {"RIPPLEX_CAPTURE", "out.png.webp", "is written as PNG, not WebP"},
        {"RIPPLEX_CAPTURE", "x.Mp4", "is written as PNG, not MP4"},
        {"RIPPLEX_RECORD", "run.mp4", "is written as GIF, not MP4: give it a name ending in .gif"},
        {"RIPPLEX_RECORD", "run.mkv", "is written as GIF, not Matroska"},
        {"RIPPLEX_RECORD", "run.webm", "is written as GIF, not WebM"},
        {"RIPPLEX_RECORD", "run.avi", "is written as GIF, not AVI"},
        {"RIPPLEX_RECORD", "run.bmp", "is written as GIF, not BMP"},
    };
    for (const auto& [variable, value, problem] : cases) {
        std::string message;
        EXPECT_FALSE(readFrom({{variable, value}}, message)) << value;
        // rfind from position 0 tests how the message begins, so a row may give just the start of
        // the problem.
        EXPECT_EQ(message.rfind(
                      "ripplex: " + std::string(variable) + "=\"" + value + "\": " + problem, 0),
                  0u)
            << message;
    }
    // Names of the type written, and names without a type's ending, are taken.
    for (const char* good :
         {"out.png", "OUT.PNG", "/dev/stdout", "fifo", "out.jpg.png", ".png", "jpg", "out.jpgx"}) {
        std::string message;
        const auto settings = readFrom({{"RIPPLEX_CAPTURE", good}}, message);
        ASSERT_TRUE(settings) << message;
        EXPECT_EQ(settings->capturePath, good);
    }
    std::string message;
    // A recording may also be named .png, and a capture .gif: neither is among the refused
    // endings.
    for (const char* good : {"run.GIF", "run.png", "run"}) {
        EXPECT_TRUE(readFrom({{"RIPPLEX_RECORD", good}}, message)) << message;
    }
    EXPECT_TRUE(readFrom({{"RIPPLEX_CAPTURE", "out.gif"}}, message)) << message;
}

TEST(CommandLineSettings, TheNearestSettingOfAName) {
    // Near enough are a missing or swapped letter, another case and a left-out underscore. Null is
    // expected where nothing is close, which includes the empty name and a single letter.
    const std::pair<const char*, const char*> cases[] = {
        {"fulscreen", "fullscreen"},
        {"FPS", "fps"},
        {"recordframes", "record_frames"},
        {"captur", "capture"},
        {"dispaly", "display"},
        {"xyzzy", nullptr},
        {"", nullptr},
        {"f", nullptr},
    };
    for (const auto& [name, nearest] : cases) {
        const host::SettingEntry* found = host::nearestSetting(name);
        // A null pointer cannot become a std::string, so "(none)" stands for it on both sides.
        EXPECT_EQ(found != nullptr ? std::string(found->name) : "(none)",
                  nearest != nullptr ? nearest : "(none)")
            << name;
    }
    // The hint is built from the program's exit message. The option's name is taken from its
    // start, without the dashes and without what follows a "=" or a blank.
    EXPECT_EQ(host::exitHints("--fulscreen (Bad option).", 0, 0, false),
              "ripplex: ripplex --help lists the options, keys and settings; did you mean "
              "--fullscreen?\n");
    EXPECT_EQ(host::exitHints("--FPS=3 (Bad option).", 0, 0, false),
              std::string(host::HELP_HINT) + "; did you mean --fps?\n");
    // An option that is spelled correctly gets no suggestion, since proposing the same name again
    // would not help.
    EXPECT_EQ(host::exitHints("--fps=3 (Bad option).", 0, 0, false), // given after --
              std::string(host::HELP_HINT) + "\n");
    EXPECT_EQ(host::exitHints("-fulscreen (Bad option).", 0, 0, false),
              std::string(host::HELP_HINT) + "\n");
    EXPECT_EQ(host::exitHints("-wave (No number).", 0, 0, false),
              std::string(host::HELP_HINT) + "\n");
    // A name of 100000 letters gets the plain hint, neither repeated nor matched with a setting.
    EXPECT_EQ(host::exitHints("--" + std::string(100000, 'f') + " (Bad option).", 0, 0, false),
              std::string(host::HELP_HINT) + "\n");
    // A message that is not about an option gets no hint.
    EXPECT_EQ(host::exitHints("Out of memory 0.", 0, 0, false), "");
}

TEST(CommandLineSettings, AVariableThatIsNoSettingIsNamedWithTheNearest) {
    // Of the nine entries six are reported, in their order. RIPPLEX_FPS is a setting, and PATH and
    // XRIPPLEX_FPS do not begin with the prefix. The rest of the name must match in case too, so
    // RIPPLEX_fps is reported.
    const char* envp[] = {
        "RIPPLEX_FULSCREEN=1", "RIPPLEX_FPS=60", "RIPPLEX_fps=3", "RIPPLEX_RECORDFRAMES=5",
        "RIPPLEX_XYZZY=1",     "RIPPLEX_",       "PATH=/bin",     "XRIPPLEX_FPS=1",
        "RIPPLEX_\x1b[2J=1",   nullptr};
    const std::vector<std::string> expected = {
        "ripplex: RIPPLEX_FULSCREEN: not a setting; did you mean RIPPLEX_FULLSCREEN?",
        "ripplex: RIPPLEX_fps: not a setting; did you mean RIPPLEX_FPS?",
        "ripplex: RIPPLEX_RECORDFRAMES: not a setting; did you mean RIPPLEX_RECORD_FRAMES?",
        "ripplex: RIPPLEX_XYZZY: not a setting (ripplex --help lists them)",
        "ripplex: RIPPLEX_: not a setting (ripplex --help lists them)",
        "ripplex: RIPPLEX_\\x1b[2J: not a setting (ripplex --help lists them)",
    };
    EXPECT_EQ(host::unknownSettingVariables(envp), expected);
}

// A HOME longer than any path: no settings file can be there, so there is none.
TEST(CommandLineSettings, ASettingsFileTooLongForAnyPathIsNoFile) {
    // Together with the slash this is 5001 bytes, above Linux's limit of 4096 for a path. The
    // 300-letter directory below exceeds the limit of 255 for one name instead, in a path that is
    // short enough.
    const Environment env{{"HOME", "/" + std::string(5000, 'h')}};
    const std::string path = host::settingsFilePath([&](const char* name) -> const char* {
        auto found = env.find(name);
        return found == env.end() ? nullptr : found->second.c_str();
    });
    ASSERT_GT(path.size(), 5000u);
    host::SettingsFile file;
    std::string message;
    // Success with no values is the result for a file that does not exist; an error here would
    // stop the program over a file the user never wrote.
    EXPECT_TRUE(host::readSettingsFile(path, file, message)) << message;
    EXPECT_TRUE(file.values.empty());
    EXPECT_TRUE(
        host::readSettingsFile("/" + std::string(300, 'n') + "/ripplex.conf", file, message))
        << message;
}

} // namespace

// A setting's faults name it as it was given: the display that cannot be opened, too.
TEST(CommandLineSettings, AFaultNamesTheSettingAsItWasGiven) {
    // The listen address is from a range reserved for documentation, which a machine does not
    // normally have, so listening on it fails at once without taking a real port.
    host::SettingsFile file{"/conf/ripplex.conf",
                            {{"display", {"browser", 2}}, {"listen", {"192.0.2.1:80", 3}}}};
    std::string message;
    auto fromFile = readAll({}, &file, {}, message);
    ASSERT_TRUE(fromFile) << message;
    EXPECT_EQ(
        host::settingMessage(*fromFile, "display", "no graphical display"),
        "ripplex: \"/conf/ripplex.conf\" line 2: display = \"browser\": no graphical display");
    std::unique_ptr<host::Display> display;
    EXPECT_FALSE(host::openDisplay(*fromFile, display, message));
    EXPECT_EQ(message, "ripplex: \"/conf/ripplex.conf\" line 2: display = \"browser\": cannot "
                       "listen on 192.0.2.1 port 80: Cannot assign requested address");
    // The same file is read again with the display overridden, first by a variable and then by an
    // option, and the message follows the source that won.
    auto fromEnvironment = readAll({{"RIPPLEX_DISPLAY", "browser"}}, &file, {}, message);
    ASSERT_TRUE(fromEnvironment) << message;
    EXPECT_EQ(host::settingMessage(*fromEnvironment, "display", "why"),
              "ripplex: RIPPLEX_DISPLAY=\"browser\": why");
    auto fromOption = readAll({}, &file, {{"display", "browser", "--display browser"}}, message);
    ASSERT_TRUE(fromOption) << message;
    EXPECT_EQ(host::settingMessage(*fromOption, "display", "why"),
              "ripplex: --display browser: why");
    // No source gave memory, so there is no written form to quote and the setting's name stands
    // alone.
    EXPECT_EQ(host::settingMessage(*fromOption, "memory", "why"), "ripplex: memory: why");
}
