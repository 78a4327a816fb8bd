// The same scene through llvmpipe and through softpipe gives the same screen. OSMesa picks its
// rasteriser once per process, at the first context, so each one runs in a fresh run of this
// test program with GALLIUM_DRIVER set, which writes what it showed to a file.
#include "tests/vgadriver/binding_scene.h"
#include "tests/vgadriver/driver_fixture.h"

#include "tests/support/emulator.h"
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/vga.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* SCENE_OUTPUT = "RIPPLEX_BINDING_SCENE_OUTPUT";

// Frame memory, then the DAC.
using Screen = std::vector<std::uint8_t>;

// Draws the lit scene through the driver and presents it; writes frame memory and DAC to the
// file the parent named, if any.
TEST(BindingScene, TheLitSceneReachesFrameMemoryAndThePalette) {
    pc::resetMachine();
    resetDriverGlobals();
    VgaContext* context = vgaCreateContext();
    ASSERT_NE(context, nullptr);
    vgaMakeCurrent(context);
    drawLitScene();
    glClear(GL_COLOR_BUFFER_BIT);

    const std::uint8_t* frame = pcFrameMemory();
    const auto drawn = std::count_if(frame, frame + PC_FRAME_BYTES, [](auto b) { return b != 0; });
    EXPECT_GT(drawn, 20000);
    EXPECT_GT(vgaNextPaletteIndex, 20); // lit, smooth: many shades

    if (const char* path = std::getenv(SCENE_OUTPUT)) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame), PC_FRAME_BYTES);
        out.write(reinterpret_cast<const char*>(pc::dacTable().data()), pc::dacTable().size());
        EXPECT_TRUE(out.good());
    }
    vgaDestroyContext(context);
    pcFree(BackBuffer);
    resetDriverGlobals();
    pc::resetMachine();
}

// Runs the scene test in a new process of this program under the given rasteriser.
Screen screenUnder(const std::string& driver) {
    char directory[] = "/tmp/ripplex-binding-XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        ADD_FAILURE() << "no scratch directory";
        return {};
    }
    const std::string output = std::string(directory) + "/screen";
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        if (setting.rfind("GALLIUM_DRIVER=", 0) != 0 && setting.rfind(SCENE_OUTPUT, 0) != 0) {
            settings.push_back(setting);
        }
    }
    settings.push_back("GALLIUM_DRIVER=" + driver);
    settings.push_back(std::string(SCENE_OUTPUT) + "=" + output);
    std::vector<char*> env;
    for (std::string& setting : settings) {
        env.push_back(setting.data());
    }
    env.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=BindingScene.*";
    char* argv[] = {program.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    Screen screen;
    int status = 0;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start the scene under " << driver;
    } else if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
               WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the scene failed under " << driver;
    } else {
        std::ifstream in(output, std::ios::binary);
        screen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(output.c_str());
    rmdir(directory);
    return screen;
}

TEST(BindingBackends, LlvmpipeAndSoftpipeShowTheSameScreenAndPalette) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "the test program re-executes itself, which the kernel cannot start without a "
                    "binfmt_misc entry for qemu-user";
#endif
    const Screen llvmpipe = screenUnder("llvmpipe");
    const Screen softpipe = screenUnder("softpipe");
    ASSERT_EQ(llvmpipe.size(), PC_FRAME_BYTES + 768);
    ASSERT_EQ(softpipe.size(), PC_FRAME_BYTES + 768);
    std::size_t pixels = 0;
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        pixels += llvmpipe[i] != softpipe[i];
    }
    std::size_t entries = 0;
    for (std::size_t i = PC_FRAME_BYTES; i < llvmpipe.size(); i += 3) {
        entries += !std::equal(&llvmpipe[i], &llvmpipe[i] + 3, &softpipe[i]);
    }
    EXPECT_EQ(pixels, 0u);
    EXPECT_EQ(entries, 0u);
}

} // namespace
