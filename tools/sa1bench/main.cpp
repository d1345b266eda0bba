// quorvel-sa1bench ROM [--frames N]: host instructions per emulated frame of
// an SA-1 cartridge, and of the halted SA-1's step after each main-processor
// instruction, counted by callgrind. The program runs itself under
// "valgrind --tool=callgrind" with collection switched on only around the
// measured work, and reads the totals back from callgrind's output file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chips/sa1.h"
#include "cpu/cpu.h"
#include "cpu/timing.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "tools/callgrind_count.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QVL_HAVE_CALLGRIND 1
#endif


namespace {

const int kWarmUpFrames = 10;
const long kHaltedCalls = 1000000;

int Usage() {
  fprintf(stderr, "usage: quorvel-sa1bench ROM [--frames N]\n");
  return 2;
}

bool LoadRom(const char *path) {
  QvlSetStartupDefaults();
  if (!Memory.AllocateBuffers() || !QvlSetupGraphics()) return false;
  if (!Memory.LoadRomFile(path)) return false;
  QvlReset();
  return true;
}

// Stands for the main-processor instruction before each step: the compiler
// may keep nothing in registers across it and must store and load the
// cycle count around it, as around the opcode handler in the frame loop.
// It costs no instruction of its own, so the two loops below differ in the
// step only, whatever the optimiser does with either.
inline void InstructionBoundary() { asm volatile("" ::: "memory"); }

// The measured part, run under callgrind. Mode "frames" runs the cartridge;
// mode "halted" steps the SA-1 held in reset; mode "loop" is the same loop
// without the step, whose cost is taken off.
int Child(const std::string &mode, const char *rom, long frames) {
#ifndef QVL_HAVE_CALLGRIND
  (void)mode, (void)rom, (void)frames;
  fprintf(stderr, "quorvel-sa1bench: built without valgrind's headers (Debian package valgrind)\n");
  return 1;
#else
  if (!LoadRom(rom)) {
    fprintf(stderr, "quorvel-sa1bench: cannot load %s\n", rom);
    return 1;
  }
  if (!EmulatorSettings.HasSA1) {
    fprintf(stderr, "quorvel-sa1bench: %s has no SA-1\n", rom);
    return 1;
  }
  if (mode == "frames") {
    for (int i = 0; i < kWarmUpFrames; i++) QvlRunFrame();
    CALLGRIND_TOGGLE_COLLECT;
    for (long i = 0; i < frames; i++) QvlRunFrame();
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
  }
  SA1Reset();  // held in reset, timer off
  if (!SA1State.Parked) {
    fprintf(stderr, "quorvel-sa1bench: the SA-1 held in reset is not parked\n");
    return 1;
  }
  CpuState.Cycles = 0;
  CALLGRIND_TOGGLE_COLLECT;
  if (mode == "halted") {
    for (long i = 0; i < kHaltedCalls; i++) {
      CpuState.Cycles = int32_t(i & 0x3FF) * 6;
      InstructionBoundary();
      SA1Execute();
    }
  } else {
    for (long i = 0; i < kHaltedCalls; i++) {
      CpuState.Cycles = int32_t(i & 0x3FF) * 6;
      InstructionBoundary();
    }
  }
  CALLGRIND_TOGGLE_COLLECT;
  return 0;
#endif
}

// Runs the child under callgrind; the instructions it collected, or -1.
long long Measure(const char *self, const std::string &mode, const char *rom, long frames) {
  const long long total = qvltest::CallgrindCount({self, "--child", mode, rom, std::to_string(frames)}, false);
  if (total == qvltest::CALLGRIND_NOT_RUN) {
    fprintf(stderr, "quorvel-sa1bench: valgrind not found (Debian package valgrind)\n");
    return -1;
  }
  return total;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3], atol(argv[4]));

  const char *rom = nullptr;
  long frames = 60;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = atol(argv[++i]);
      if (frames < 1) return Usage();
    } else if (argv[i][0] == '-' || rom) {
      return Usage();
    } else {
      rom = argv[i];
    }
  }
  if (!rom) return Usage();

  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;

  long long perFrames = Measure(self, "frames", rom, frames);
  if (perFrames < 0) {
    fprintf(stderr, "quorvel-sa1bench: the measurement under callgrind failed\n");
    return 1;
  }
  long long halted = Measure(self, "halted", rom, 1);
  long long loop = Measure(self, "loop", rom, 1);
  if (halted < 0 || loop < 0) {
    fprintf(stderr, "quorvel-sa1bench: the measurement under callgrind failed\n");
    return 1;
  }
  // The step can only add instructions: less means the loops differ in more.
  if (halted < loop) {
    fprintf(stderr, "quorvel-sa1bench: the halted SA-1's loop measured %lld host instructions less than its baseline\n",
            loop - halted);
    return 1;
  }
  printf("%s: %lld host instructions per emulated frame (%ld frames)\n", rom, perFrames / frames, frames);
  printf("halted SA-1: %.1f host instructions per main-processor instruction\n",
         double(halted - loop) / double(kHaltedCalls));
  return 0;
}
