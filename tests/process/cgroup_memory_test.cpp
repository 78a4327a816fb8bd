// The memory cgroups' limit read from a copy of /proc and /sys made for each case: v2 and v1,
// nested groups whose tighter limit is above, "no limit" in each version's words, the file
// cache that can be dropped, and hierarchies mounted elsewhere or not at all.
#include "process/cgroup_memory.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Paths must be relative, since joining an absolute one would discard root. Opening a file empties
// it, so a second call can replace a single value and leave the rest of the tree alone. Each
// stream closes at the end of its statement, so the text is on disk before anything reads it.
void writeTree(const fs::path& root, const Files& files) {
    for (const auto& [path, text] : files) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
}

// In a mountinfo line the fourth field is the folder of the hierarchy that is mounted, the fifth
// is where it is mounted, and the type follows the lone dash.
const char* const V2_MOUNT = "30 20 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
// The mixed layout: the memory controller has a v1 hierarchy of its own while a v2 hierarchy is
// mounted beside it, so the limit must come from the v1 files.
const char* const V1_MOUNTS = "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
                              "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
                              "40 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
                              "46 36 0:42 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n";

TEST(CgroupMemory, TheLimitLeavingLeastRoomOfTheGroupAndThoseAbove) {
    // The group chosen is the one with the least room, not simply the lowest limit or the nearest
    // group. In the second case the child has 1000000000 - 100000000 = 900000000 left and its
    // parent 500000000 - 300000000 = 200000000, so the parent's figures are expected. Inactive
    // file cache is taken off the use: 50000000 - 10000000 = 40000000 in the first case. In v1 the
    // total_ figure is the one subtracted: 90000000 - 20000000 = 70000000.
    const struct Case {
        const char* what;
        Files files;
        std::uint64_t limit; // 0: none found
        std::uint64_t used;
    } cases[] = {
        {"v2, the group's own limit, less its dropped cache",
         {{"proc/self/cgroup", "0::/box/app\n"},
          {"proc/self/mountinfo", V2_MOUNT},
          {"sys/fs/cgroup/box/app/memory.max", "268435456\n"},
          {"sys/fs/cgroup/box/app/memory.current", "50000000\n"},
          {"sys/fs/cgroup/box/app/memory.stat", "anon 40000000\ninactive_file 10000000\n"},
          {"sys/fs/cgroup/box/memory.max", "max\n"}},
         268435456,
         40000000},
        {"v2, a parent with less room than its child",
         {{"proc/self/cgroup", "0::/box/app\n"},
          {"proc/self/mountinfo", V2_MOUNT},
          {"sys/fs/cgroup/box/app/memory.max", "1000000000\n"},
          {"sys/fs/cgroup/box/app/memory.current", "100000000\n"},
          {"sys/fs/cgroup/box/memory.max", "500000000\n"},
          {"sys/fs/cgroup/box/memory.current", "300000000\n"}},
         500000000,
         300000000},
        {"v2, no limit anywhere",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", V2_MOUNT},
          {"sys/fs/cgroup/box/memory.max", "max\n"},
          {"sys/fs/cgroup/box/memory.current", "1000\n"}},
         0,
         0},
        {"v1 memory controller beside a v2 hierarchy without it, hierarchical cache",
         {{"proc/self/cgroup", "4:memory:/jobs/one\n1:cpu:/\n0::/\n"},
          {"proc/self/mountinfo", V1_MOUNTS},
          {"sys/fs/cgroup/memory/jobs/one/memory.limit_in_bytes", "268435456\n"},
          {"sys/fs/cgroup/memory/jobs/one/memory.usage_in_bytes", "90000000\n"},
          {"sys/fs/cgroup/memory/jobs/one/memory.stat",
           "inactive_file 1\ntotal_inactive_file 20000000\n"},
          {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         268435456,
         70000000},
        {"v1 with no limit (the largest page count)",
         {{"proc/self/cgroup", "4:memory:/\n"},
          {"proc/self/mountinfo", V1_MOUNTS},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         0,
         0},
        {"a container's view: the hierarchy's own folder mounted, the group below it",
         {{"proc/self/cgroup", "0::/ctr/inner\n"},
          {"proc/self/mountinfo", "30 20 0:26 /ctr /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
          {"sys/fs/cgroup/inner/memory.max", "300000000\n"},
          {"sys/fs/cgroup/inner/memory.current", "1000\n"}},
         300000000,
         1000},
        {"no cgroup hierarchy mounted",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"},
          {"sys/fs/cgroup/box/memory.max", "1000\n"}},
         0,
         0},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that no file of an earlier one can supply a limit.
        ScratchDir root;
        // With an empty path the tree would be written below the current directory.
        ASSERT_FALSE(root.path().empty());
        writeTree(root.path(), c.files);
        const std::optional<process::CgroupMemory> found =
            process::tightestCgroupMemory(root.path().string());
        // No limit is an empty result, not a limit of 0, so there is no use to compare.
        if (c.limit == 0) {
            EXPECT_FALSE(found.has_value()) << c.what;
            continue;
        }
        // Must stop the test on failure, as the lines below read through the optional.
        ASSERT_TRUE(found.has_value()) << c.what;
        EXPECT_EQ(found->limit, c.limit) << c.what;
        EXPECT_EQ(found->used, c.used) << c.what;
    }
}

// The groups are found once, their use read at every call: a container's use grows as it runs.
TEST(CgroupMemory, TheUseIsReadAtEachCall) {
    ScratchDir root;
    // There is no memory.stat here, so nothing is taken off and the use is memory.current as it
    // stands.
    writeTree(root.path(), {{"proc/self/cgroup", "0::/box\n"},
                            {"proc/self/mountinfo", V2_MOUNT},
                            {"sys/fs/cgroup/box/memory.max", "1000000\n"},
                            {"sys/fs/cgroup/box/memory.current", "1000\n"}});
    EXPECT_EQ(process::tightestCgroupMemory(root.path().string())->used, 1000u);
    // Only the use changes; the limit and the mount stay, so the second call must read this file
    // again.
    writeTree(root.path(), {{"sys/fs/cgroup/box/memory.current", "5000\n"}});
    EXPECT_EQ(process::tightestCgroupMemory(root.path().string())->used, 5000u);
}

} // namespace
