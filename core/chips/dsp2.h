// The DSP-2 bitmap coprocessor: tile conversion, overlay, mirror, scaling
// and multiply, and its state record (the freeze block "DP2").
#pragma once
#include <cstdint>

struct SDSP2State {
  uint8_t waiting4command;
  uint8_t command;
  uint32_t in_count;
  uint32_t in_index;
  uint32_t out_count;
  uint32_t out_index;
  uint8_t parameters[512];
  uint8_t output[512];
  uint8_t Op05HasLen;
  uint32_t Op05Len;
  uint8_t Op05Transparent;
  uint8_t Op06HasLen;
  uint32_t Op06Len;
  uint16_t Op09Word1;
  uint16_t Op09Word2;
  uint8_t Op0DHasLen;
  uint32_t Op0DOutLen;
  uint32_t Op0DInLen;
};
extern SDSP2State DSP2State;

void DSP2Reset();
void DSP2Write(uint8_t byte, uint16_t address);
uint8_t DSP2Read(uint16_t address);
// After a freeze state has been restored: lengths and counts brought back
// inside the buffers.
void DSP2PostLoadState();
