// quorvel-headless ROM --frames N [options]: runs a cartridge image for N
// frames with no display and no sound device, then writes what was asked.
//
// Options live in one table. Each entry parses its value into HeadlessRun
// and may register work before the run, after every frame or after the run;
// a new option is one more entry (and, if needed, one more field).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef QVL_HAVE_PNG
#include <png.h>
#endif
#include "../hold_spec.h"
#include "apu/dsp.h"
#include "apu/resampler.h"
#include "byteorder.h"
#include "cart/cartridge.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "ppu/ppu.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/cheat.h"
#include "cpu/timing.h"
#include "input/controls.h"
#include "state/freeze.h"
#include "state/directories.h"
#include "state/movie.h"

namespace {

struct HeadlessRun {
  std::string rom;
  long frames = -1;
  bool stats = false;
  long pngEvery = 0;  // --png-every K DIR: K, then the directory argument
  std::vector<std::string> cheats;  // --cheat CODE, in order
  long freezeAt = 0;  // --freeze-at K FILE: K, then the file argument
  std::vector<std::function<bool()>> beforeRun;       // false stops with exit code 1
  std::vector<std::function<void(long)>> beforeFrame; // frame number from 1
  std::vector<std::function<void(long)>> afterFrame;  // frame number from 1
  std::vector<std::function<bool()>> afterRun;        // false: exit code 1
  bool outputFailed = false;  // a file written during the run failed (said once): the run ends, exit code 1
};

// Output files go where they are named, their directories made as needed;
// each is written whole beside its place and then renamed there, so a
// failure or a kill leaves the old file as it was.
bool WriteFile(const std::string &path, const uint8_t *data, size_t size, const char *what) {
  QvlMakeParentDirectory(path.c_str());
  errno = 0;
  const bool ok = size <= 0xFFFFFFFFu && QvlWriteFileAtomically(path.c_str(), data, uint32_t(size));
  if (!ok)
    fprintf(stderr, "quorvel-headless: cannot write %s to %s: %s\n", what, path.c_str(),
            strerror(errno ? errno : EFBIG));
  return ok;
}

// Writes a memory area of fixed place and size to path once the run is over.
bool DumpAfterRun(HeadlessRun &r, const char *path, const uint8_t *data, size_t size, const char *what) {
  std::string file = path;
  r.afterRun.push_back([file, data, size, what] { return WriteFile(file, data, size, what); });
  return true;
}

bool ParseCount(const char *text, long &out) {
  char *end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (errno || !end || *end || v < 0) return false;
  out = v;
  return true;
}

// --wav FILE: the sound output, mixed as the program's audio callback mixes
// it (the DSP's ring and the MSU-1's, resampled to the output rate) after
// every frame, written as a 16-bit stereo RIFF file (little-endian, byte by
// byte).
struct WavCapture {
  std::string path;
  int32_t rate = 48000;
  std::vector<int16_t> samples;
  std::vector<int16_t> chunk = std::vector<int16_t>(8192);

  bool Start() {
    if (EmulatorSettings.SoundRate <= 0) EmulatorSettings.SoundRate = 48000;
    rate = EmulatorSettings.SoundRate;
    QvlAllocateResampler(MainResampler, 1 << 16);
    QvlAllocateResampler(MSU1Resampler, 1 << 16);
    SoundDsp.Output = &MainResampler;
    MSU1SetResampler(&MSU1Resampler);
    QvlComputeSoundSteps();
    return MainResampler.Buffer != nullptr && MSU1Resampler.Buffer != nullptr;
  }
  void Drain() {
    int32_t n;
    while ((n = QvlMixAvailableSound(chunk.data(), int32_t(chunk.size()))) > 0)
      samples.insert(samples.end(), chunk.begin(), chunk.begin() + n);
  }
  bool Write() {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> file(44 + dataBytes);
    uint8_t *h = file.data();
    memcpy(h, "RIFF", 4);
    qvl::StoreLE32(h + 4, 36 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    qvl::StoreLE32(h + 16, 16);
    qvl::StoreLE16(h + 20, 1);  // PCM
    qvl::StoreLE16(h + 22, 2);
    qvl::StoreLE32(h + 24, uint32_t(rate));
    qvl::StoreLE32(h + 28, uint32_t(rate) * 4);
    qvl::StoreLE16(h + 32, 4);
    qvl::StoreLE16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    qvl::StoreLE32(h + 40, dataBytes);
    for (size_t i = 0; i < samples.size(); i++) qvl::StoreLE16(h + 44 + 2 * i, uint16_t(samples[i]));
    return WriteFile(path, file.data(), file.size(), "sound");
  }
};

// --png / --png-every: the drawn frame (RenderedWidth x RenderedHeight of
// MainColourBuffer, RGB 5-6-5) as an 8-bit RGB PNG.
bool EnsureGraphics() {
  if (GraphicsState.MainColourBuffer && GraphicsState.MainDepthBuffer) return true;
  if (QvlSetupGraphics()) return true;
  fprintf(stderr, "quorvel-headless: cannot set up the frame buffers\n");
  return false;
}

bool WritePng(const std::string &path) {
#ifndef QVL_HAVE_PNG
  // The big-endian bench build has no libpng.
  fprintf(stderr, "quorvel-headless: this build writes no PNG (%s)\n", path.c_str());
  return false;
#else
  const uint32_t width = PpuInternalState.RenderedWidth, height = PpuInternalState.RenderedHeight;
  if (!GraphicsState.MainColourBuffer || width == 0 || width > 512 || height == 0 || height > 478) {
    fprintf(stderr, "quorvel-headless: no frame to write to %s\n", path.c_str());
    return false;
  }
  // Made in memory, then written as every other output is.
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(size_t(width) * 3);
  volatile bool ok = png && info;  // read again after a longjmp
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t n) {
          auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
          out->insert(out->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; y++) {
      const uint16_t *src = GraphicsState.MainColourBuffer + y * GraphicsState.FrameStridePixels;
      for (uint32_t x = 0; x < width; x++) {
        const uint32_t c = src[x], r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        row[3 * x] = png_byte(r << 3 | r >> 2);
        row[3 * x + 1] = png_byte(g << 2 | g >> 4);
        row[3 * x + 2] = png_byte(b << 3 | b >> 2);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) {
    fprintf(stderr, "quorvel-headless: cannot write the PNG %s\n", path.c_str());
    return false;
  }
  return WriteFile(path, file.data(), file.size(), "the PNG");
#endif
}

// PAD:BUTTONS:FIRST-LAST, frames counted from 1 (shared with the network host).
using qvltest::HeldButtons;
using qvltest::ParseHold;

// Joypad 1 sits in port 1 and joypad 2 goes into an empty port 2; pads 3-5
// need a multi-player-5 in port 2 (pads 2-5) and pads 6-8 one in port 1
// (pads 1, 6, 7, 8).
void PlugHeldPad(int pad) {
  SEmulatorSettings &s = EmulatorSettings;
  if (pad >= 6) {
    s.MultiPlayer5Master = true;
    QvlSetController(0, 5, 0, 5, 6, 7);
  } else if (pad >= 3) {
    s.MultiPlayer5Master = true;
    QvlSetController(1, 5, 1, 2, 3, 4);
  } else if (pad == 2 && ControllerPorts.Configured[1] == PortNone) {
    QvlSetController(1, 1, 1, -1, -1, -1);
  }
  QvlApplyConfiguredPorts();
}

struct OptionSpec {
  const char *name;
  const char *valueName;  // null: a flag without value
  const char *help;
  std::function<bool(HeadlessRun &, const char *)> apply;
};

const std::vector<OptionSpec> &Options() {
  static const std::vector<OptionSpec> table = {
      {"--frames", "N", "number of frames to run (required)",
       [](HeadlessRun &r, const char *v) { return ParseCount(v, r.frames); }},

      {"--wram", "FILE", "write the 128 KB of work RAM to FILE after the run",
       [](HeadlessRun &r, const char *v) {
         return DumpAfterRun(r, v, Memory.WorkRAM, sizeof Memory.WorkRAM, "work RAM");
       }},

      {"--wav", "FILE", "write the sound output as a 16-bit stereo WAV at the output rate",
       [](HeadlessRun &r, const char *v) {
         auto wav = std::make_shared<WavCapture>();
         wav->path = v;
         r.beforeRun.push_back([wav] { return wav->Start(); });
         r.afterFrame.push_back([wav](long) { wav->Drain(); });
         r.afterRun.push_back([wav] { return wav->Write(); });
         return true;
       }},

      // As the emulator keeps a game's battery file: loaded before anything
      // else runs (a missing file leaves the fresh battery RAM), written back
      // after the run when the game changed it.
      {"--sram", "FILE", "load battery RAM from FILE before the run, write it back after the run if the game wrote it",
       [](HeadlessRun &r, const char *v) {
         std::string path = v;
         r.beforeRun.insert(r.beforeRun.begin(), [path] {
           if (Memory.LoadSRAMFile(path.c_str()) || access(path.c_str(), F_OK) != 0) return true;
           fprintf(stderr, "quorvel-headless: cannot read battery RAM from %s: %s\n", path.c_str(), strerror(errno));
           return false;
         });
         r.afterRun.push_back([path] {
           if (Memory.BatterySize() == 0 || !Memory.BatteryChanged()) return true;
           QvlMakeParentDirectory(path.c_str());
           if (Memory.SaveSRAMFile(path.c_str())) return true;
           fprintf(stderr, "quorvel-headless: cannot write battery RAM to %s\n", path.c_str());
           return false;
         });
         return true;
       }},

      {"--vram", "FILE", "write the 64 KB of video RAM to FILE after the run",
       [](HeadlessRun &r, const char *v) { return DumpAfterRun(r, v, Memory.VRAM, sizeof Memory.VRAM, "video RAM"); }},

      {"--cgram", "FILE", "write the 512 bytes of colour memory (little-endian words) to FILE after the run",
       [](HeadlessRun &r, const char *v) {
         std::string path = v;
         r.afterRun.push_back([path] {
           uint8_t bytes[512];
           for (int i = 0; i < 256; i++) qvl::StoreLE16(bytes + 2 * i, PpuState.CGDATA[i]);
           return WriteFile(path, bytes, sizeof bytes, "colour memory");
         });
         return true;
       }},

      {"--oam", "FILE", "write the 544 bytes of object memory to FILE after the run",
       [](HeadlessRun &r, const char *v) {
         return DumpAfterRun(r, v, PpuState.OAMData, sizeof PpuState.OAMData, "object memory");
       }},

      {"--trace-frames", nullptr, "print one line per frame: NMIs, timer IRQs, DMA and HDMA bytes of the frame",
       [](HeadlessRun &r, const char *) {
         auto last = std::make_shared<SPpuTraceCounters>();
         r.beforeRun.push_back([last] {
           *last = PpuTraceCounters;
           return true;
         });
         r.afterFrame.push_back([last](long frame) {
           const SPpuTraceCounters &now = PpuTraceCounters;
           printf("frame %ld nmi %u irq %u dma %u hdma %u\n", frame, now.Nmis - last->Nmis,
                  now.TimerIrqs - last->TimerIrqs, now.DmaBytes - last->DmaBytes, now.HdmaBytes - last->HdmaBytes);
           *last = now;
         });
         return true;
       }},

      {"--png", "FILE", "write the last drawn frame to FILE as a PNG",
       [](HeadlessRun &r, const char *v) {
         std::string path = v;
         r.beforeRun.push_back(EnsureGraphics);
         r.afterRun.push_back([path] { return WritePng(path); });
         return true;
       }},

      {"--png-every", "K", "with DIR: write every K-th frame as DIR/frame-NNNNNN.png",
       [](HeadlessRun &r, const char *v) {
         long k = 0;
         if (!ParseCount(v, k) || k < 1) return false;
         r.pngEvery = k;
         return true;
       }},

      // As the emulator's -cheatcode: each code string a group "Unknown",
      // enabled when it holds a valid code, after the image is loaded.
      {"--cheat", "CODE", "apply a cheat code (repeatable; Game Genie, Pro Action Replay or ADDRESS=VALUE)",
       [](HeadlessRun &r, const char *v) {
         if (r.cheats.empty()) {
           const HeadlessRun *run = &r;
           r.beforeRun.push_back([run] {
             QvlDeleteAllCheatGroups();
             QvlEnableCheats();
             for (const std::string &code : run->cheats) {
               const int index = QvlAddCheatGroup("Unknown", code.c_str());
               if (index >= 0)
                 QvlEnableCheatGroup(index);
               else
                 fprintf(stderr, "quorvel-headless: Code format invalid: %s\n", code.c_str());
             }
             return true;
           });
         }
         r.cheats.push_back(v);
         return true;
       }},

      {"--hold", "PAD:BUTTONS:FIRST-LAST",
       "hold buttons (A B X Y L R Start Select Up Down Left Right, joined with +) of joypad PAD 1-8 "
       "for frames FIRST-LAST; repeatable",
       [](HeadlessRun &r, const char *v) {
         HeldButtons h;
         if (!ParseHold(v, h)) return false;
         r.beforeRun.push_back([h] {
           PlugHeldPad(h.pad);
           return true;
         });
         r.beforeFrame.push_back([h](long frame) {
           // The same joypad command a bound key gives, pressed and released.
           CommandRecord c = QvlMakeCommand(CmdJoypadButton);
           c.joypad.pad = uint32_t(h.pad - 1);
           c.joypad.buttons = h.mask;
           if (frame == h.first) QvlApplyCommand(c, 1, 0);
           if (frame == h.last + 1) QvlApplyCommand(c, 0, 0);
         });
         return true;
       }},

      {"--freeze-at", "K", "with FILE: write a freeze state to FILE after frame K",
       [](HeadlessRun &r, const char *v) { return ParseCount(v, r.freezeAt) && r.freezeAt >= 1; }},

      {"--unfreeze", "FILE", "load the freeze state FILE before the first frame",
       [](HeadlessRun &r, const char *v) {
         std::string path = v;
         r.beforeRun.push_back([path] { return QvlUnfreezeGame(path.c_str()); });
         return true;
       }},

      {"--record-movie", "FILE", "record the controllers' input of the run as the movie FILE",
       [](HeadlessRun &r, const char *v) {
         std::string path = v;
         r.beforeRun.push_back([path] {
           int result = QvlMovieCreateReplacing(path.c_str(), 0xFF, 1, nullptr, 0);
           if (result != 1) fprintf(stderr, "quorvel-headless: cannot record the movie %s (%d)\n", path.c_str(), result);
           return result == 1;
         });
         r.afterRun.push_back([] {
           QvlMovieStop(1);
           return true;
         });
         return true;
       }},

      {"--play-movie", "FILE", "play the movie FILE back over the run",
       [](HeadlessRun &r, const char *v) {
         std::string path = v;
         r.beforeRun.push_back([path] {
           int result = QvlMovieOpen(path.c_str(), true);
           if (result != 1) fprintf(stderr, "quorvel-headless: cannot play the movie %s (%d)\n", path.c_str(), result);
           return result == 1;
         });
         r.afterRun.push_back([] {
           QvlMovieStop(1);
           return true;
         });
         return true;
       }},

      // The emulator's -overclocksuperfx: the Super FX budget per line in
      // percent, 80 by default (10.7 MHz); 200 gives the 740 instructions a
      // line of its 21 MHz clock.
      {"--superfx-speed", "PERCENT",
       "Super FX speed in percent as the emulator's -overclocksuperfx (default 80, the 10.7 MHz clock; 200 the 21 MHz one)",
       [](HeadlessRun &, const char *v) {
         long n = 0;
         if (!ParseCount(v, n)) return false;
         EmulatorSettings.SuperFXClockMultiplier = uint32_t(n < 10 ? 20 : n > 1000 ? 1000 : n);
         return true;
       }},

      {"--no-idle-skip", nullptr,
       "run every turn of an idle loop one by one instead of skipping to the next event (same results, slower)",
       [](HeadlessRun &, const char *) {
         EmulatorSettings.DisableIdleSkip = true;
         return true;
       }},

      {"--stats", nullptr, "print the run time and speed as the last line",
       [](HeadlessRun &r, const char *) {
         r.stats = true;
         return true;
       }},

      // Cartridge information: the line identification shows, alone on
      // standard output (the load's own reports are kept quiet), then exit.
      {"--info", nullptr, "print the cartridge information line and exit (no --frames needed)",
       [](HeadlessRun &r, const char *) {
         if (r.frames < 0) r.frames = 0;
         fflush(stdout);
         static int saved = -1;
         saved = dup(1);
         int quiet = open("/dev/null", O_WRONLY);
         if (quiet >= 0) {
           dup2(quiet, 1);
           close(quiet);
         }
         r.beforeRun.push_back([] {
           fflush(stdout);
           if (saved >= 0) dup2(saved, 1);
           printf("%s\n", MessageBuffer);
           fflush(stdout);
           Memory.FreeBuffers();
           exit(0);
           return true;
         });
         return true;
       }},
  };
  return table;
}

void Usage(FILE *to) {
  fprintf(to, "usage: quorvel-headless ROM --frames N [options]\n");
  for (const OptionSpec &o : Options())
    fprintf(to, "  %s%s%-*s %s\n", o.name, o.valueName ? " " : "", o.valueName ? int(14 - strlen(o.name)) : int(15 - strlen(o.name)),
            o.valueName ? o.valueName : "", o.help);
}

}  // namespace

int main(int argc, char **argv) {
  QvlSetStartupDefaults();
  HeadlessRun run;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (!strcmp(arg, "-h") || !strcmp(arg, "--help")) {
      Usage(stdout);
      return 0;
    }
    if (arg[0] == '-' && arg[1] == '-') {
      const OptionSpec *spec = nullptr;
      for (const OptionSpec &o : Options())
        if (!strcmp(o.name, arg)) spec = &o;
      if (!spec) {
        fprintf(stderr, "quorvel-headless: unknown option %s\n", arg);
        Usage(stderr);
        return 2;
      }
      const char *value = nullptr;
      if (spec->valueName) {
        if (i + 1 >= argc) {
          fprintf(stderr, "quorvel-headless: %s needs %s\n", arg, spec->valueName);
          return 2;
        }
        value = argv[++i];
      }
      if (!spec->apply(run, value)) {
        fprintf(stderr, "quorvel-headless: bad value for %s: %s\n", arg, value ? value : "");
        return 2;
      }
      // --png-every K DIR: the option's second value.
      if (!strcmp(arg, "--png-every")) {
        if (i + 1 >= argc) {
          fprintf(stderr, "quorvel-headless: %s needs K and DIR\n", arg);
          return 2;
        }
        const std::string dir = argv[++i];
        const long every = run.pngEvery;
        run.beforeRun.push_back(EnsureGraphics);
        run.beforeRun.push_back([dir] {
          if (QvlMakeDirectory(dir.c_str())) return true;
          fprintf(stderr, "quorvel-headless: cannot make the directory %s\n", dir.c_str());
          return false;
        });
        HeadlessRun *r = &run;
        run.afterFrame.push_back([every, dir, r](long frame) {
          if (frame % every || r->outputFailed) return;
          char name[40];
          snprintf(name, sizeof name, "/frame-%06ld.png", frame);
          if (!WritePng(dir + name)) r->outputFailed = true;
        });
      }
      // --freeze-at K FILE: the option's second value.
      if (!strcmp(arg, "--freeze-at")) {
        if (i + 1 >= argc) {
          fprintf(stderr, "quorvel-headless: %s needs K and FILE\n", arg);
          return 2;
        }
        const std::string file = argv[++i];
        const long at = run.freezeAt;
        auto written = std::make_shared<bool>(false);
        HeadlessRun *r = &run;
        run.afterFrame.push_back([at, file, written, r](long frame) {
          if (frame != at) return;
          *written = QvlFreezeGame(file.c_str());  // says itself why it failed
          if (!*written) r->outputFailed = true;
        });
        run.afterRun.push_back([at, file, written, r] {
          if (!*written && !r->outputFailed)
            fprintf(stderr, "quorvel-headless: no freeze state written to %s after frame %ld\n", file.c_str(), at);
          return *written;
        });
      }
      continue;
    }
    if (!run.rom.empty()) {
      fprintf(stderr, "quorvel-headless: more than one ROM image given (%s)\n", arg);
      return 2;
    }
    run.rom = arg;
  }
  if (run.rom.empty() || run.frames < 0) {
    Usage(stderr);
    return 2;
  }

  if (!Memory.AllocateBuffers()) {
    fprintf(stderr, "quorvel-headless: cannot allocate the emulator's memory\n");
    Memory.FreeBuffers();
    return 1;
  }
  // The frames are drawn into memory as the emulator would draw them for
  // display; nothing is shown.
  if (!QvlSetupGraphics()) {
    fprintf(stderr, "quorvel-headless: cannot set up the frame buffers\n");
    Memory.FreeBuffers();
    return 1;
  }
  if (!Memory.LoadRomFile(run.rom.c_str())) {
    fprintf(stderr, "quorvel-headless: cannot load ROM image %s\n", run.rom.c_str());
    const char *why = QvlRomLoadError();
    fprintf(stderr, "Can't start ROM \"%s\": %s.\n", run.rom.c_str(), why[0] ? why : "it is not a ROM image");
    Memory.FreeBuffers();
    return 1;
  }
  QvlReset();

  for (auto &step : run.beforeRun)
    if (!step()) return 1;

  auto start = std::chrono::steady_clock::now();
  for (long frame = 1; frame <= run.frames; frame++) {
    for (auto &step : run.beforeFrame) step(frame);
    QvlRunFrame();
    for (auto &step : run.afterFrame) step(frame);
    if (run.outputFailed) break;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // A failed output ended the run early; the steps after it still run (a
  // movie is closed), and the exit code says the run failed.
  int status = run.outputFailed ? 1 : 0;
  for (auto &step : run.afterRun)
    if (!step()) status = 1;

  if (run.stats) {
    double fps = seconds > 0 ? double(run.frames) / seconds : 0.0;
    double consoleRate = EmulatorSettings.IsPAL ? 50.007 : 60.0988;
    printf("%ld frames in %.3f s: %.1f fps, %.2f\u00d7 real time\n", run.frames, seconds, fps, fps / consoleRate);
  }
  fflush(stdout);
  Memory.FreeBuffers();
  return status;
}
