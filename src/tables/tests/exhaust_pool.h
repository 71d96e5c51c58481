// Provokes the system's refusal of a pool segment (POSIX only): a block of
// 2 GB asked for with room for only 256 MB more data. Does not return.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>

#include "tables/blockpool.h"

namespace tablestest {

// The process's data size in bytes.
inline size_t DataBytes() {
  size_t nKb = 0;
  if (FILE* pFile = std::fopen("/proc/self/status", "r")) {
    char szLine[256];
    while (std::fgets(szLine, sizeof szLine, pFile))
      if (std::sscanf(szLine, "VmData: %zu kB", &nKb) == 1) break;
    std::fclose(pFile);
  }
  return nKb * 1024;
}

inline void AllocBeyondTheDataLimit() {
  CBlockPool pool;
  pool.Init(0x7FFF0000, false, false);
  rlimit limit;
  getrlimit(RLIMIT_DATA, &limit);
  limit.rlim_cur = DataBytes() + (size_t(256) << 20);
  setrlimit(RLIMIT_DATA, &limit);
  void* pBlock = pool.Alloc();
  std::fprintf(stderr, "got a block at %p\n", pBlock);
}

}  // namespace tablestest
