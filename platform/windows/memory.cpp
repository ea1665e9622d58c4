#include "platform/windows/memory.hpp"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace topic_export::platform {
namespace {

// What the host program takes beyond what it holds when memory is checked, counted as used.
constexpr std::uint64_t host_overhead = 1024 * 1024;

}  // namespace

std::uint64_t memory_the_process_can_get() {
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        // What may still be committed, and the address space left.
        room = std::min<std::uint64_t>(status.ullAvailPageFile, status.ullAvailVirtual);
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                  nullptr)) {
        const DWORD limits = job.BasicLimitInformation.LimitFlags;
        if (limits & JOB_OBJECT_LIMIT_PROCESS_MEMORY) {
            room = std::min<std::uint64_t>(room, job.ProcessMemoryLimit);
        }
        if (limits & JOB_OBJECT_LIMIT_JOB_MEMORY) {
            room = std::min<std::uint64_t>(room, job.JobMemoryLimit);
        }
    }
    return room > host_overhead ? room - host_overhead : 0;
}

}  // namespace topic_export::platform
