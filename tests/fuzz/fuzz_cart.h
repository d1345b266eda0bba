// Helpers shared by the cartridge-reader fuzz targets.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "cart/cartridge.h"

namespace fuzz {

// The loader reports on standard output; the run keeps it quiet.
struct QuietStdout {
  int saved;
  QuietStdout() {
    fflush(stdout);
    saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    fflush(stdout);
    if (saved >= 0) {
      dup2(saved, 1);
      close(saved);
    }
  }
};

// The memory areas are allocated once for the whole run.
inline bool MemoryReady() {
  static bool ready = false;
  if (!ready) ready = Memory.AllocateBuffers();
  return ready;
}

}  // namespace fuzz
