#pragma once

// The process's resident memory, from /proc/self/statm.
#include <malloc.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>

namespace ResidentMemory {

// Resident bytes now; 0 when /proc cannot be read.
inline int64_t Bytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<int64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Resident bytes once the allocator has handed its free memory back to the system,
// so that what is counted is memory in use rather than free blocks kept for reuse.
inline int64_t BytesInUse()
{
    ::malloc_trim(0);
    return Bytes();
}

// All threads allocate from one arena (see the storm's main).
inline void OneArena()
{
    ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace ResidentMemory
