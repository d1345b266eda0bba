// The DSP chips through their bus routines: the chip is chosen as at
// identification, bytes go through DSPWrite and come back through DSPRead.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <vector>
#include "chips/dsp_access.h"

namespace dspfix {

class DspTest : public ::testing::Test {
 protected:
  // DSP-1 LoROM (data below $C000), unless a test selects another chip.
  void SetUp() override {
    Select(1);
    DSPResetAll();
  }
  void TearDown() override { DSPSelectChip(0, 0, 0, false, 0); }
  static void Select(int chip) {
    static const uint8_t type[5] = {0, 0x03, 0x05, 0x05, 0x03};
    static const uint8_t mode[5] = {0, 0x20, 0x20, 0x30, 0x30};
    ASSERT_EQ(DSPSelectChip(mode[chip], type[chip], chip == 3 ? 0xB2 : 0, false, 0x80000), chip);
  }
  uint16_t data = 0x8000;
  void Bytes(std::initializer_list<int> bytes) {
    for (int b : bytes) DSPWrite(uint8_t(b), data);
  }
  void Words(std::initializer_list<int> words) {
    for (int w : words) Bytes({w & 0xFF, (w >> 8) & 0xFF});
  }
  // A command byte followed by its parameter words.
  void Command(int command, std::initializer_list<int> words) {
    Bytes({command});
    Words(words);
  }
  uint8_t ReadByte() { return DSPRead(data); }
  int16_t ReadWord() {
    uint32_t lo = ReadByte();
    return int16_t(uint16_t(lo | ReadByte() << 8));
  }
  std::vector<int> ReadWords(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; i++) v.push_back(ReadWord());
    return v;
  }
};

}  // namespace dspfix
