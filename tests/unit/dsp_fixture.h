// A powered DSP over its own 64 KB of sound RAM, with a sample directory at
// $0200, the main volumes up and the flags register cleared (no soft reset, no
// mute, echo writes off). Each sample() runs one 32-clock frame from phase 0.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apu/dsp.h"
#include "apu/resampler.h"
#include "settings.h"

struct DspFixture : ::testing::Test {
  std::vector<uint8_t> ram = std::vector<uint8_t>(65536, 0);
  SoundResampler ring{};

  void SetUp() override {
    EmulatorSettings.SoundInterpolationMethod = 2;
    EmulatorSettings.SeparateEchoBuffer = false;
    EmulatorSettings.HasMSU1 = false;
    SoundDsp.Ram = ram.data();
    SoundDsp.Output = &ring;
    QvlAllocateResampler(ring, 1 << 16);
    SoundDsp.Power();
    W(0x6C, 0x20);
    W(0x0C, 0x7F);
    W(0x1C, 0x7F);
    W(0x5D, 0x02);
  }
  void TearDown() override {
    SoundDsp.Output = nullptr;
    SoundDsp.Ram = nullptr;
    free(ring.Buffer);
  }

  void W(uint8_t a, uint8_t v) { SoundDsp.WriteRegister(a, v); }
  uint8_t R(uint8_t a) { return SoundDsp.ReadRegister(a); }
  void sample(int n = 1) { SoundDsp.Run(32 * n); }

  void SetSource(int src, uint16_t start, uint16_t loop) {
    uint16_t e = uint16_t(0x200 + src * 4);
    ram[e] = uint8_t(start);
    ram[e + 1] = uint8_t(start >> 8);
    ram[e + 2] = uint8_t(loop);
    ram[e + 3] = uint8_t(loop >> 8);
  }
  void Block(uint16_t addr, uint8_t header, std::vector<uint8_t> data) {
    data.resize(8, 0);
    ram[addr] = header;
    memcpy(&ram[addr + 1], data.data(), 8);
  }
  // Voice v plays source 0 at the given pitch with the given envelope registers.
  void SetVoice(int v, uint16_t pitch, uint8_t adsr1, uint8_t adsr2, uint8_t gain) {
    W(uint8_t(v * 16 + 0), 0x7F);
    W(uint8_t(v * 16 + 1), 0x7F);
    W(uint8_t(v * 16 + 2), uint8_t(pitch));
    W(uint8_t(v * 16 + 3), uint8_t(pitch >> 8));
    W(uint8_t(v * 16 + 4), 0);
    W(uint8_t(v * 16 + 5), adsr1);
    W(uint8_t(v * 16 + 6), adsr2);
    W(uint8_t(v * 16 + 7), gain);
  }
  // Keys voice v on and runs until its key-on delay has passed; returns the samples run.
  int KeyOnAndWait(int v) {
    W(0x4C, uint8_t(1 << v));
    int n = 0;
    while (n < 12) {
      sample();
      n++;
      if (SoundDsp.Voices[v].KeyOnDelay == 0 && SoundDsp.Voices[v].EnvMode != ENV_RELEASE) break;
    }
    return n;
  }
  // Frames pushed since the last call, left and right interleaved.
  std::vector<int16_t> Drain() {
    std::vector<int16_t> out;
    while (ring.ReadPos != ring.WritePos) {
      out.push_back(ring.Buffer[ring.ReadPos]);
      ring.ReadPos = (ring.ReadPos + 1) % ring.Size;
    }
    return out;
  }
};
