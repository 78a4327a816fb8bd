// The memory cgroups the process is in: /proc/self/cgroup names each hierarchy's group,
// /proc/self/mountinfo where each hierarchy is mounted.
#include "process/cgroup_memory.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// v1 writes "no limit" as the largest page count in bytes (0x7FFFFFFFFFFFF000 on x86-64).
constexpr std::uint64_t V1_NO_LIMIT = std::uint64_t{1} << 62;

// One folder whose limit applies to the process; v2 selects the file and field names that memoryOf
// reads.
struct Group {
    std::string folder; // under the root
    bool v2 = false;
};

struct Mount {
    std::string root;  // the hierarchy's folder mounted there
    std::string point; // where
};

// A file that cannot be opened gives an empty line, which number then turns into no value.
std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::optional<std::uint64_t> number(const std::string& text) {
    // stoull alone would skip leading spaces and accept a sign, wrapping "-1" to a huge value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    try {
        return std::stoull(text);
    } catch (...) {
        return std::nullopt;
    }
}

// A field of memory.stat ("inactive_file 123").
std::uint64_t statField(const std::string& path, std::string_view name) {
    std::ifstream file(path);
    std::string field;
    std::uint64_t value = 0;
    // Reads name and number in pairs and stops at the first pair that does not parse. A missing
    // field counts as 0, so no cache is then taken off the use.
    while (file >> field >> value) {
        if (field == name) {
            return value;
        }
    }
    return 0;
}

// Compares whole items between commas, so "memory_recursiveprot" does not count as "memory".
bool hasOption(const std::string& options, std::string_view wanted) {
    std::stringstream list(options);
    std::string option;
    while (std::getline(list, option, ',')) {
        if (option == wanted) {
            return true;
        }
    }
    return false;
}

// The v2 hierarchy's mount and the v1 memory controller's, from mountinfo: "id parent dev root
// point options [tags] - type source super-options".
void findMounts(const std::string& root, std::optional<Mount>& v2, std::optional<Mount>& v1) {
    std::ifstream file(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(file, line)) {
        std::stringstream fields(line);
        std::string id, parent, device, mountRoot, point, field;
        fields >> id >> parent >> device >> mountRoot >> point;
        // The number of tags before the "-" varies, so they are skipped one by one. On a line
        // without "-", type stays empty and nothing matches.
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        // The first matching mount is kept; later mounts of the same hierarchy are ignored.
        if (type == "cgroup2" && !v2) {
            v2 = Mount{mountRoot, point};
        } else if (type == "cgroup" && hasOption(options, "memory") && !v1) {
            v1 = Mount{mountRoot, point};
        }
    }
}

// The group's folder and each one above it up to the hierarchy's mount, nearest first.
void addChain(const std::string& root, const Mount& mount, std::string path, bool v2,
              std::vector<Group>& groups) {
    // A mount may show only part of the hierarchy. With root "/docker/ab", the path "/docker/ab/c"
    // becomes "/c", while "/docker/abc" is outside because no slash follows the root.
    if (mount.root != "/") {
        if (path.compare(0, mount.root.size(), mount.root) != 0 ||
            (path.size() > mount.root.size() && path[mount.root.size()] != '/')) {
            return; // outside what is mounted here
        }
        path.erase(0, mount.root.size());
    }
    // For "/a/b" this adds the mount point with "/a/b", then with "/a", then alone. The path
    // starts with a slash, as cgroup paths do, so rfind finds one in each round.
    for (;;) {
        while (!path.empty() && path.back() == '/') {
            path.pop_back();
        }
        groups.push_back(Group{root + mount.point + path, v2});
        if (path.empty()) {
            return;
        }
        path.erase(path.rfind('/'));
    }
}

// Each line reads "id:controllers:path". Everything after the second colon is the path, even if it
// holds more colons.
std::vector<Group> findGroups(const std::string& root) {
    std::optional<Mount> v2, v1;
    findMounts(root, v2, v1);
    std::vector<Group> groups;
    std::ifstream file(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // The v2 line has id 0 and no controllers, as in "0::/user.slice"; a v1 line lists them,
        // as in "9:cpu,memory:/x".
        if (line.compare(0, first, "0") == 0 && controllers.empty() && v2) {
            addChain(root, *v2, path, true, groups);
        } else if (hasOption(controllers, "memory") && v1) {
            addChain(root, *v1, path, false, groups);
        }
    }
    return groups;
}

// Gives nothing for a group without a readable limit, so it drops out of the comparison. A use
// that cannot be read counts as 0.
std::optional<process::CgroupMemory> memoryOf(const Group& group) {
    const std::string at = group.folder + "/";
    // v2 writes "max" for no limit, which reads as no number.
    const std::optional<std::uint64_t> limit =
        number(firstLine(at + (group.v2 ? "memory.max" : "memory.limit_in_bytes")));
    if (!limit || (!group.v2 && *limit >= V1_NO_LIMIT)) {
        return std::nullopt;
    }
    const std::uint64_t charged =
        number(firstLine(at + (group.v2 ? "memory.current" : "memory.usage_in_bytes"))).value_or(0);
    // The v1 fields starting with "total_" include the groups below; the v2 field does so already.
    const std::uint64_t cache =
        statField(at + "memory.stat", group.v2 ? "inactive_file" : "total_inactive_file");
    // The two files are read at different moments, so the cache can exceed the charge; the
    // difference then stops at 0 instead of wrapping. A charge of 300 with 100 of cache gives 200.
    return process::CgroupMemory{*limit, charged > cache ? charged - cache : 0};
}

} // namespace

namespace process {

std::optional<CgroupMemory> tightestCgroupMemory(const std::string& root) {
    static std::mutex lock;
    static std::map<std::string, std::vector<Group>> found;
    std::vector<Group> groups;
    {
        const std::lock_guard<std::mutex> held(lock);
        auto place = found.find(root);
        if (place == found.end()) {
            place = found.emplace(root, findGroups(root)).first;
        }
        // Copied under the lock, so that the slower reading of limits and use below runs without
        // it.
        groups = place->second;
    }
    std::optional<CgroupMemory> tightest;
    // A group can be over its limit; its room is then 0, not a wrapped huge number.
    auto left = [](const CgroupMemory& m) { return m.limit > m.used ? m.limit - m.used : 0; };
    for (const Group& group : groups) {
        const std::optional<CgroupMemory> memory = memoryOf(group);
        // Compares the room left, not the limit: 1000 with 950 used leaves 50 and wins over 500
        // with 100 used. On a tie the group found first stays.
        if (memory && (!tightest || left(*memory) < left(*tightest))) {
            tightest = memory;
        }
    }
    return tightest;
}

} // namespace process
