// Cost of presenting one frame through a display driver (built once per
// driver): runs a ROM for a few frames, then times QvlPresentFrame alone for
// the video modes given (default 1, 8 and 9).
//
//   quorvel-presentbench-COMP ROM [--frames N] [--modes 1,8,9]
//
// Prints one line per mode: "<build> mode M WxH: T ms per present".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/timing.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "qvl_frontend.h"
#include "settings.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s ROM [--frames N] [--modes 1,8,9]\n", argv[0]);
    return 2;
  }
  int frames = 300;
  std::vector<int> modes = {1, 8, 9};
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--frames")) {
      frames = atoi(argv[i + 1]);
    } else if (!strcmp(argv[i], "--modes")) {
      modes.clear();
      for (const char *p = argv[i + 1]; *p;) {
        modes.push_back(atoi(p));
        while (*p && *p != ',') p++;
        if (*p) p++;
      }
    } else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  QvlSetSettingsDefaults();
  EmulatorSettings.TurboMode = 1;  // no pacing, every frame drawn
  EmulatorSettings.TurboFrameSkip = 1;
  if (!Memory.AllocateBuffers() || !Memory.LoadRomFile(argv[1])) {
    fprintf(stderr, "cannot load ROM image %s\n", argv[1]);
    return 1;
  }
  if (!QvlInitDisplay(argc, argv)) return 1;
  for (int i = 0; i < 10; i++) QvlRunFrame();
  const uint32_t w = PpuInternalState.RenderedWidth, h = PpuInternalState.RenderedHeight;
  for (int mode : modes) {
    DisplaySwitches.VideoMode = mode;
    QvlPresentFrame(w, h);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) QvlPresentFrame(w, h);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf("%s mode %d %ux%u: %.3f ms per present\n", QVL_BENCH_BUILD, mode, w, h, ms / frames);
  }
  QvlDeinitDisplay();
  return 0;
}
