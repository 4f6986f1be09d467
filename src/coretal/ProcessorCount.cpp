#include "ProcessorCount.h"  // by its own folder: libFiltrix builds this file too

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// The processors one control group's quota allows, 0 when it sets none.
// cgroup v2: cpu.max holds "max 100000" or "<quota> <period>"; cgroup v1:
// cpu.cfs_quota_us is -1 without a quota.
unsigned QuotaOfGroup(const std::string& folder, bool unified)
{
    long long quota = 0;
    long long period = 0;
    if (unified) {
        std::ifstream file(folder + "/cpu.max");
        std::string first;
        if (!(file >> first >> period) || first == "max")
            return 0;
        std::istringstream(first) >> quota;
    } else {
        std::ifstream quotaFile(folder + "/cpu.cfs_quota_us");
        std::ifstream periodFile(folder + "/cpu.cfs_period_us");
        if (!(quotaFile >> quota) || !(periodFile >> period))
            return 0;
    }
    if (quota <= 0 || period <= 0)
        return 0;
    return static_cast<unsigned>(std::max(1.0, std::ceil(static_cast<double>(quota) / static_cast<double>(period))));
}

// The smallest quota of the group at `path` below `mount` and of every group
// above it up to the mount (a container sees its own group as the root).
unsigned QuotaOfPath(const std::string& mount, std::string path, bool unified)
{
    unsigned least = 0;
    for (;;) {
        const unsigned here = QuotaOfGroup(mount + path, unified);
        if (here > 0 && (least == 0 || here < least))
            least = here;
        if (path.empty() || path == "/")
            return least;
        const std::size_t slash = path.find_last_of('/');
        path = slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
    }
}

}  // namespace

unsigned CpuQuotaProcessors(const std::string& root)
{
    std::string base = root;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::ifstream groups(base + "/proc/self/cgroup");
    unsigned least = 0;
    auto take = [&least](unsigned quota) {
        if (quota > 0 && (least == 0 || quota < least))
            least = quota;
    };
    // Lines "id:controllers:path"; cgroup v2's has id 0 and no controllers.
    for (std::string line; std::getline(groups, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            // Mounted alone, or beside the v1 controllers as "unified".
            take(QuotaOfPath(base + "/sys/fs/cgroup", path, true));
            take(QuotaOfPath(base + "/sys/fs/cgroup/unified", path, true));
            continue;
        }
        std::vector<std::string> names;
        std::istringstream list(controllers);
        for (std::string name; std::getline(list, name, ',');)
            names.push_back(name);
        if (std::find(names.begin(), names.end(), "cpu") == names.end())
            continue;
        // The controller is mounted under its own name or under the joined
        // names of the controllers it shares a hierarchy with.
        for (const std::string& mount : {controllers, std::string("cpu"), std::string("cpu,cpuacct")}) {
            std::error_code error;
            if (std::filesystem::is_directory(base + "/sys/fs/cgroup/" + mount, error)) {
                take(QuotaOfPath(base + "/sys/fs/cgroup/" + mount, path, false));
                break;
            }
        }
    }
    return least;
}

unsigned UsableProcessorCount()
{
    unsigned count = 0;
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        count = static_cast<unsigned>(std::max(0, CPU_COUNT(&allowed)));
#endif
    if (count == 0)
        count = std::max(1u, std::thread::hardware_concurrency());
    // The quota is read once: it is the process's, and reading it costs files.
    static const unsigned quota = CpuQuotaProcessors();
    if (quota > 0)
        count = std::min(count, quota);
    return std::max(1u, count);
}
