// Shared by the freeze-state, rewind and movie tests: running a test ROM
// frame by frame and capturing what a run produces (work RAM, the drawn
// frame and the sound output).
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apu/dsp.h"
#include "apu/resampler.h"
#include "input/controls.h"
#include "rom_harness.h"
#include "settings.h"

struct RunCapture {
  std::vector<uint8_t> wram;
  std::vector<uint16_t> frame;
  uint32_t width = 0, height = 0;
  std::vector<int16_t> sound;
};

// Joypads 1 and 2 in the two ports, for scripted input.
inline void PlugJoypads() {
  QvlSetController(0, 1, 0, -1, -1, -1);
  QvlSetController(1, 1, 1, -1, -1, -1);
}

inline void StartSoundCapture() {
  if (EmulatorSettings.SoundRate <= 0) EmulatorSettings.SoundRate = 48000;
  EmulatorSettings.SoundMute = 0;
  if (!MainResampler.Buffer) QvlAllocateResampler(MainResampler, 1 << 16);
  SoundDsp.Output = &MainResampler;
  QvlComputeSoundSteps();
  QvlEmptyResampler(MainResampler);
}

// Runs frames and captures the run's output from a fresh sound capture.
inline RunCapture RunAndCapture(int frames) {
  RunCapture c;
  StartSoundCapture();
  std::vector<int16_t> chunk(8192);
  for (int i = 0; i < frames; i++) {
    QvlRunFrame();
    int32_t n;
    while ((n = QvlResampleAvailable(MainResampler, chunk.data(), int32_t(chunk.size()))) > 0)
      c.sound.insert(c.sound.end(), chunk.begin(), chunk.begin() + n);
  }
  c.wram.assign(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM);
  c.width = PpuInternalState.RenderedWidth;
  c.height = PpuInternalState.RenderedHeight;
  for (uint32_t y = 0; y < c.height; y++) {
    const uint16_t *row = GraphicsState.MainColourBuffer + y * GraphicsState.FrameStridePixels;
    c.frame.insert(c.frame.end(), row, row + c.width);
  }
  return c;
}

inline bool SameRun(const RunCapture &a, const RunCapture &b) {
  return a.wram == b.wram && a.frame == b.frame && a.width == b.width && a.height == b.height && a.sound == b.sound;
}

// Every test ROM image of the build.
inline std::vector<std::string> TestRomNames() {
  std::vector<std::string> names;
  if (DIR *d = opendir(QVL_ROM_DIR)) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".sfc") == 0) names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<uint8_t> ReadAll(const std::string &path) {
  std::vector<uint8_t> d;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    fclose(f);
  }
  return d;
}

inline bool WriteAll(const std::string &path, const std::vector<uint8_t> &d) {
  FILE *f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(d.data(), 1, d.size(), f) == d.size();
  if (f && fclose(f) != 0) ok = false;
  return ok;
}

// A scratch directory removed with everything in it.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/qvl-state-XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~TempDir() {
    if (path.empty()) return;
    std::error_code ignored;  // directories the code under test made go too
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string &name) const { return path + "/" + name; }
};
