// quorvel-superfxbench [SECONDS]: host instructions (and time) per Super FX
// instruction on a plot-heavy program: a 256 x 192 mode-1 screen filled pixel
// by pixel (FROM, XOR, COLOR, LOOP, PLOT per pixel), over and over, run line
// by line as the console runs it. Host instructions come from the processor's
// counter where the system offers one (Linux perf events), and from callgrind:
// the program runs itself under "valgrind --tool=callgrind" with collection
// switched on only around a fixed number of lines.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "chips/superfx.h"
#include "cpu/cpu.h"
#include "cpu/timing.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"
#include "tools/callgrind_count.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QVL_HAVE_CALLGRIND 1
#endif

#ifdef __linux__
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif
#include <unistd.h>


namespace {

// Hand-assembled, run from cartridge RAM bank $70 at $0000.
const uint8_t kProgram[] = {
    0xA2, 0x00,              // 0000 start: ibt r2, 0
    0xF4, 0xC0, 0x00,        // 0002 iwt r4, 192
    0xA1, 0x00,              // 0005 outer: ibt r1, 0
    0xFC, 0x00, 0x01,        // 0007 iwt r12, 256
    0xFD, 0x0D, 0x00,        // 000A iwt r13, $000D
    0xB1,                    // 000D inner: from r1
    0x3D, 0xC2,              // 000E xor r2
    0x4E,                    // 0010 color
    0x3C,                    // 0011 loop
    0x4C,                    // 0012 plot
    0xD2,                    // 0013 inc r2
    0xB2,                    // 0014 from r2
    0x3F, 0x64,              // 0015 cmp r4
    0x08, 0xEC,              // 0017 bne outer ($0019 - $14)
    0x01,                    // 0019 nop
    0x05, 0xE4,              // 001A bra start ($001C - $1C)
    0x01,                    // 001C nop
};

struct HostCounter {
  int fd = -1;
  HostCounter() {
#ifdef __linux__
    perf_event_attr attr;
    memset(&attr, 0, sizeof attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd = int(syscall(__NR_perf_event_open, &attr, 0, -1, -1, 0));
#endif
  }
  void Start() {
#ifdef __linux__
    if (fd >= 0) {
      ioctl(fd, PERF_EVENT_IOC_RESET, 0);
      ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
    }
#endif
  }
  // Instructions since Start, or -1 without a counter.
  long long Stop() {
#ifdef __linux__
    if (fd >= 0) {
      ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
      long long n = 0;
      if (read(fd, &n, sizeof n) == sizeof n) return n;
    }
#endif
    return -1;
  }
};

// The console's memories and the Super FX with the program started; false
// when the memories cannot be had.
bool Setup() {
  QvlSetStartupDefaults();  // the Super FX speed setting among them
  if (!Memory.AllocateBuffers()) return false;
  EmulatorSettings.HasSuperFX = true;
  Memory.FramesPerSecond = 60;
  TimingState.V_Max = 262;
  SuperFXInfo.pvRegisterWindow = Memory.RegisterSpace + 0x3000;
  SuperFXInfo.pvRamBase = Memory.SRAM;
  SuperFXInfo.nRamBanks = 2;
  SuperFXInfo.pvRomBase = Memory.ROM;
  SuperFXInfo.nRomBanks = 1;
  SuperFXReset();
  // Program in bank $70; the screen (24 KB) in bank $71 through SCBR $40.
  memcpy(Memory.SRAM, kProgram, sizeof kProgram);
  SuperFXWriteRegister(0x40, 0x3038);
  SuperFXWriteRegister(0x39, 0x303A);  // mode 1, 192 lines, RAM and ROM access
  SuperFXWriteRegister(0x70, 0x3034);
  SuperFXWriteRegister(0x00, 0x301E);
  SuperFXInfo.bRanThisLine = 1;  // start without a run; the loop below runs lines
  SuperFXWriteRegister(0x00, 0x301F);
  return true;
}

uint32_t InstructionsPerLine() {
  return SuperFXInfo.vInstructionsPerLine * EmulatorSettings.SuperFXClockMultiplier / 100;
}

bool StillRunning() { return (SuperFXInfo.pvRegisterWindow[0x30] & SFR_GO) != 0; }

// Lines measured under callgrind (after as many unmeasured ones), and the
// same loop without the step, whose cost is taken off.
const long kCountedLines = 2000;

int Child(const char *mode) {
#ifndef QVL_HAVE_CALLGRIND
  (void)mode;
  return 1;
#else
  if (!Setup()) return 1;
  volatile long sink = 0;
  if (strcmp(mode, "lines") == 0) {
    for (long n = 0; n < kCountedLines; n++) SuperFXRun();
    CALLGRIND_TOGGLE_COLLECT;
    for (long n = 0; n < kCountedLines; n++) SuperFXRun();
    CALLGRIND_TOGGLE_COLLECT;
  } else {
    CALLGRIND_TOGGLE_COLLECT;
    for (long n = 0; n < kCountedLines; n++) sink = sink + n;
    CALLGRIND_TOGGLE_COLLECT;
  }
  return StillRunning() ? 0 : 1;
#endif
}

// Runs the child under callgrind; the instructions it collected, or -1.
long long Measure(const char *self, const char *mode) {
  const long long total = qvltest::CallgrindCount({self, "--child", mode}, true);
  return total < 0 ? -1 : total;
}

// Host instructions per Super FX instruction counted by callgrind, or a
// negative number when valgrind or its headers are missing.
double CallgrindFigure() {
#ifndef QVL_HAVE_CALLGRIND
  return -1;
#else
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  const long long lines = Measure(self, "lines");
  const long long loop = Measure(self, "loop");
  if (lines < 0 || loop < 0) return -1;
  return double(lines - loop) / (double(kCountedLines) * InstructionsPerLine());
#endif
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "--child") == 0) return Child(argv[2]);
  int seconds = argc > 1 ? atoi(argv[1]) : 5;
  if (seconds < 1) seconds = 1;
  if (!Setup()) {
    fprintf(stderr, "quorvel-superfxbench: cannot allocate the console's memories\n");
    return 1;
  }

  // NTSC: 262 lines, 60.1 frames per second.
  const long long lines = 15734LL * seconds;
  const uint32_t perLine = InstructionsPerLine();
  HostCounter counter;
  auto t0 = std::chrono::steady_clock::now();
  counter.Start();
  for (long long n = 0; n < lines; n++) SuperFXRun();
  long long host = counter.Stop();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  double gsu = double(lines) * perLine;
  if (!StillRunning()) {
    fprintf(stderr, "quorvel-superfxbench: the program stopped\n");
    return 1;
  }
  printf("%.0f Super FX instructions (%u per line) in %.1f ms: %.2f ns each, %.1f million per host second\n", gsu,
         perLine, ms, ms * 1e6 / gsu, gsu / ms / 1000.0);
  if (host >= 0) printf("host instructions per Super FX instruction: %.1f\n", double(host) / gsu);
  const double counted = CallgrindFigure();
  if (counted >= 0)
    printf("host instructions per Super FX instruction, counted by callgrind: %.1f (%ld lines)\n", counted,
           kCountedLines);
  else if (host < 0)
    printf("host instructions per Super FX instruction: no instruction counter on this system\n");
  return 0;
}
