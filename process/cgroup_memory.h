// The memory limit of the control groups the process is in (a container's, a systemd unit's):
// cgroup v2's memory.max, v1's memory.limit_in_bytes. The kernel ends a process that goes past
// it, so the memory guard counts it as a limit of its own beside ulimit -v and -d.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace process {

struct CgroupMemory {
    std::uint64_t limit = 0; // bytes
    std::uint64_t used = 0;  // charged to the group now, less the file cache it can drop
};

// Of the process's memory cgroup and each one above it (v1 or v2), the limit that leaves the
// least room; none when no group has a limit or none can be read. The files are read under root
// ("" for the system's own /proc and /sys; a folder holding a copy of them in tests). The groups
// are found once for each root; their limits and use are read at each call.
std::optional<CgroupMemory> tightestCgroupMemory(const std::string& root = "");

} // namespace process
