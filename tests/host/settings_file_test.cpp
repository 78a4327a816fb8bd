// The settings file: its lines, its faults, and how its values meet the environment's.
#include "host/media/pictures_folder.h"
#include "host/settings_file.h"
#include "tests/host/settings_from.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// Reads the file first and then the settings, with env standing in for the process's environment.
// An empty result means either step failed, and message says why. The lookup gives nullptr for a
// name that is not in the map, which keeps an unset variable apart from one set to an empty
// string.
std::optional<host::Settings> readFile(const std::string& path, const Environment& env,
                                       std::string& message) {
    host::SettingsFile file;
    if (!host::readSettingsFile(path, file, message)) {
        return std::nullopt;
    }
    return host::readSettings(
        [&](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        },
        &file, message);
}

TEST(SettingsFile, NamesInLowerCaseCommentsAndBlankLines) {
    ScratchDir dir;
    const std::string path = dir.file("ripplex.conf");
    // The text starts with a UTF-8 byte order mark and its last line ends in a carriage return and
    // a newline; neither may become part of a name or value. The comment after end.png is cut off
    // too. The stream is a temporary, closed at the end of the statement, so the text is on disk
    // before the file is read.
    std::ofstream(path) << "\xEF\xBB\xBF# made by hand\n\n  display = none\n"
                           "; another comment\ncapture=end.png ; where it goes\n"
                           "record_frames = 300\nkeys = +3 l esc\r\n";
    std::string message;
    std::optional<host::Settings> settings = readFile(path, {}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->display, "none");
    EXPECT_EQ(settings->capturePath, "end.png");
    EXPECT_EQ(settings->recordFrames, 300u);
    // A wait of 3, the letter l and esc: three entries, with nothing added for the carriage
    // return.
    EXPECT_EQ(settings->keys.size(), 3u);

    // The environment wins, even over a value the file gets wrong.
    std::ofstream(path) << "capture = end.png\nmemory = lots\n";
    settings = readFile(path, {{"RIPPLEX_CAPTURE", "mine.png"}, {"RIPPLEX_MEMORY", "16"}}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->capturePath, "mine.png");
    EXPECT_EQ(settings->memoryMiB, 16u);

    // A ':' after the '=' is the value's.
    std::ofstream(path, std::ios::trunc) << "capture = C:/end.png\n";
    settings = readFile(path, {}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->capturePath, "C:/end.png");
}

TEST(SettingsFile, PathsUnderTheHomeFolder) {
    ScratchDir dir;
    const std::string path = dir.file("ripplex.conf");
    const std::string script = dir.file("s.keys");
    // The script holds one key, so the single entry expected below shows that @~/s.keys was found
    // under the home folder and read.
    std::ofstream(script) << "esc\n";
    const std::string home = dir.path().string();
    // Only a ~ that stands alone or comes before a slash, at the start of the path, becomes the
    // home folder. In ~user/run.gif and a~/k it stays as written.
    std::ofstream(path) << "capture = ~/end.png\nrecord = ~user/run.gif\nkeylog = a~/k\n"
                           "pictures = ~\nkeys = @~/s.keys\n";
    std::string message;
    std::optional<host::Settings> settings = readFile(path, {{"HOME", home}}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->capturePath, home + "/end.png");
    EXPECT_EQ(settings->recordPath, "~user/run.gif");
    EXPECT_EQ(settings->keyLogPath, "a~/k");
    EXPECT_EQ(settings->picturesFolder, home);
    EXPECT_EQ(settings->keys.size(), 1u);
    // The environment's paths are the shell's business: taken as given.
    settings = readFile(path, {{"HOME", home}, {"RIPPLEX_CAPTURE", "~/x.png"}}, message);
    ASSERT_TRUE(settings) << message;
    EXPECT_EQ(settings->capturePath, "~/x.png");

    // The same capture line as above, now with no HOME to put in place of the ~. The setting is
    // refused with the file, the line and the value as written.
    std::ofstream(path, std::ios::trunc) << "capture = ~/end.png\n";
    EXPECT_FALSE(readFile(path, {}, message));
    EXPECT_EQ(message, "ripplex: \"" + path +
                           "\" line 1: capture = \"~/end.png\": ~ needs HOME, which is not set to "
                           "a folder: give the whole path");
}

TEST(SettingsFile, ABadLineNamesTheFileAndTheLine) {
    ScratchDir dir;
    const std::string path = dir.file("ripplex.conf");
    const std::string at = "ripplex: \"" + path + "\" line ";
    const std::pair<std::string, std::string> cases[] = {
        {"# ok\ndisplay = sdl\n", at + "2: display = \"sdl\": unknown display"},
        {"display = none\ncapture\n", at + "2: not name = value"},
        {"display : none\n", at + "1: not name = value"},
        {"keys = a\ncapture: x=y.png\n", at + "2: not name = value"},
        {"DISPLAY = none\n", at + "1: unknown setting \"DISPLAY\""},
        {"ripplex_display = none\n", at + "1: unknown setting \"ripplex_display\""},
        {"fps = 10\n\nfps = 20\n", at + "3: fps given twice (first on line 1)"},
        {"[ripplex]\nfps = 10\n", at + "1: sections are not used"},
        {"capture =\n", at + "1: capture = \"\": empty path"},
        {"keys = " + std::string(300, 'a') + "\n", at + "1: longer than 198 characters"},
        {std::string("fps = 1\nfps\0 = 2\n", 16), at + "2: holds a zero byte"},
        // The first fault is the one named, whichever kind it is.
        {"nonsense\ndisplay = sdl\n", at + "1: not name = value"},
        {"display = none\nfoo = 1\nnonsense\n", at + "2: unknown setting \"foo\""},
    };
    for (const auto& [text, start] : cases) {
        // Binary mode and truncation leave exactly this case's bytes in the file, with nothing
        // over from a longer case before it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        std::string message;
        EXPECT_FALSE(readFile(path, {}, message)) << text;
        // rfind with position 0 can match only at the start, so this tests a prefix; the rest of
        // the message is free, as long as it stays on one line.
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(SettingsFile, AMissingFileIsNoneAndAnUnreadableOneIsRefused) {
    ScratchDir dir;
    std::string message;
    // With no file and no variables the settings are still read, so a missing file, or a missing
    // folder on the way to it, is no fault.
    EXPECT_TRUE(readFile(dir.file("missing.conf"), {}, message)) << message;
    EXPECT_TRUE(readFile(dir.file("no/such/folder.conf"), {}, message)) << message;
    // The path must be judged by its kind before its contents are read: /dev/zero has no end, and
    // opening a fifo for reading normally waits for a writer.
    const std::pair<std::string, std::string> cases[] = {
        {dir.path().string(), "is a folder"},
        {"/dev/zero", "not a regular file"},
        {dir.file("fifo"), "not a regular file"}, // without a writer: at once, no wait
    };
    // The table above holds only the fifo's name; the fifo itself has to exist before the loop
    // reaches it, or it would pass as a missing file.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const auto& [path, reason] : cases) {
        EXPECT_FALSE(readFile(path, {}, message)) << path;
        EXPECT_EQ(message, "ripplex: \"" + path + "\": cannot read the settings file: " + reason);
    }
    // One comment line of 2 MiB. Its text would set nothing, yet the file is refused for its size.
    std::ofstream(dir.file("big.conf")) << std::string(2 << 20, '#');
    EXPECT_FALSE(readFile(dir.file("big.conf"), {}, message));
    EXPECT_NE(message.find("longer than 1 MiB"), std::string::npos) << message;
}

TEST(SettingsFile, LookedForInTheConfigFolder) {
    // XDG_CONFIG_HOME counts only when it is an absolute path; a relative one gives way to .config
    // under HOME. With HOME empty or unset as well, the path is empty and there is no file to look
    // for.
    const std::pair<Environment, std::string> cases[] = {
        {{{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/c/ripplex/ripplex.conf"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}}, "/h/.config/ripplex/ripplex.conf"},
        {{{"HOME", "/h"}}, "/h/.config/ripplex/ripplex.conf"},
        {{{"HOME", ""}}, ""},
        {{}, ""},
    };
    for (const auto& [env, path] : cases) {
        // The binding by a name of its own: clang 14 captures no structured binding.
        EXPECT_EQ(host::settingsFilePath([&variables = env](const char* name) -> const char* {
                      auto found = variables.find(name);
                      return found == variables.end() ? nullptr : found->second.c_str();
                  }),
                  path);
    }
}

// The documents' example files, as a reader would copy them, are read without a fault.
TEST(SettingsFile, TheDocumentsExamplesReadAsTheyStand) {
    const std::filesystem::path root = RIPPLEX_SOURCE_DIR;
    ScratchDir dir;
    int examples = 0;
    for (const char* document : {"README.md", "docs/SETTINGS.md"}) {
        std::ifstream in(root / document);
        ASSERT_TRUE(in) << document;
        std::string example;
        bool inside = false;
        // Outside a block, lines are skipped up to an opening fence marked ini; inside, they are
        // gathered up to the closing fence. Each block then goes into a file of its own, so that a
        // setting shown in two examples is not taken as given twice.
        for (std::string line; std::getline(in, line);) {
            if (!inside) {
                inside = line == "```ini";
                continue;
            }
            if (line != "```") {
                example += line + "\n";
                continue;
            }
            inside = false;
            const std::string path = dir.file("example-" + std::to_string(++examples) + ".conf");
            std::ofstream(path) << example;
            std::string message;
            // The environment is empty here, so an example that sets a path starting with ~/ would
            // be refused for want of HOME.
            EXPECT_TRUE(readFile(path, {}, message)) << document << ":\n" << example << message;
            example.clear();
        }
    }
    // Without this the test would pass having read nothing, for instance after the fences were
    // marked differently. The count is over both documents together.
    EXPECT_GE(examples, 2);
}

TEST(PicturesFolder, TheDesktopsPicturesFolderFromUserDirs) {
    ScratchDir dir;
    const std::string home = dir.path().string();
    std::filesystem::create_directories(dir.file(".config"));
    // Writes user-dirs.dirs anew and asks for the folder with only HOME set, so the file is looked
    // for in .config under the scratch folder. A folder found there gets /Ripplex added; where
    // none can be used, the answer is Pictures/Ripplex under HOME.
    auto folderFor = [&](const std::string& dirsFile) {
        std::ofstream(dir.file(".config/user-dirs.dirs"), std::ios::trunc) << dirsFile;
        return host::desktopPicturesFolder([&](const char* name) -> const char* {
            return std::string(name) == "HOME" ? home.c_str() : nullptr;
        });
    };
    EXPECT_EQ(folderFor("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"), home + "/Bilder/Ripplex");
    EXPECT_EQ(folderFor("# x\nXDG_PICTURES_DIR=\"/srv/pics\"\n"), "/srv/pics/Ripplex");
    // In the file the value reads $HOME/a \"b\" \\c \$d. Each backslash is dropped and the
    // character after it kept, so \$d gives a plain $d, while the unescaped $HOME at the start is
    // replaced.
    EXPECT_EQ(folderFor("XDG_PICTURES_DIR=\"$HOME/a \\\"b\\\" \\\\c \\$d\"\n"),
              home + "/a \"b\" \\c $d/Ripplex");
    // The last quote in the file is escaped, so the value is never closed and the line does not
    // count.
    EXPECT_EQ(folderFor("XDG_PICTURES_DIR=\"$HOME/open\\\"\n"), home + "/Pictures/Ripplex");
    EXPECT_EQ(folderFor("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"), home + "/Pictures/Ripplex");
    // Pictures set to the home folder itself, or to something the format does not allow.
    EXPECT_EQ(folderFor("XDG_PICTURES_DIR=\"$HOME/\"\n"), home + "/Pictures/Ripplex");
    EXPECT_EQ(folderFor("XDG_PICTURES_DIR=\"pics\"\n"), home + "/Pictures/Ripplex");
    // With no HOME there is nowhere to fall back to, and the answer is empty.
    EXPECT_EQ(host::desktopPicturesFolder([](const char*) { return nullptr; }), "");
}

} // namespace
