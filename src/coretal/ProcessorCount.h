#pragma once
// How many processors this process may really use: the processors of its
// affinity mask (what taskset or a container's cpuset leaves it), fewer where
// a CPU quota of its control group allows less time than that. Every count of
// threads that follows the machine is derived from this, not from the number
// of processors the machine has. Built into libFiltrix too, where it stays
// hidden.

#include <string>

// The processors of the calling thread's affinity mask, limited by the CPU
// quota of the process's control group; at least one.
unsigned UsableProcessorCount();

// The processors a CPU quota of the process's control group allows (the
// quota over its period, rounded up; the smallest of the group and the
// groups above it), or 0 where none is set. The files are looked up below
// `root` ("/" on a running system), as /proc/self/cgroup names them: cgroup
// v2's cpu.max and cgroup v1's cpu.cfs_quota_us with cpu.cfs_period_us.
unsigned CpuQuotaProcessors(const std::string& root = "/");
