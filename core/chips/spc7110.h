// The SPC7110: stream registers, the data ports, multiply/divide, the data ROM
// windows of banks $D0-$FF, battery RAM mapping, and its clock ($4840-$4842).
#pragma once
#include <cstdint>
#include "chips/spc7110_decomp.h"

struct SSPC7110Registers {
  uint8_t r4801, r4802, r4803, r4804, r4805, r4806, r4807, r4808, r4809, r480a, r480b, r480c;
  uint8_t r4811, r4812, r4813, r4814, r4815, r4816, r4817, r4818;
  uint8_t r481x;
  uint8_t r4814_latch, r4815_latch;
  uint8_t r4820, r4821, r4822, r4823, r4824, r4825, r4826, r4827, r4828, r4829, r482a, r482b, r482c, r482d,
      r482e, r482f;
  uint8_t r4830, r4831, r4832, r4833, r4834;
  uint32_t dx_offset, ex_offset, fx_offset;
  uint8_t r4840, r4841, r4842;
  uint32_t rtc_state;  // 0 off, 1 waiting for a command, 2 index (and reads), 3 writing
  uint32_t rtc_mode;   // 0x03 write, 0x0C read
  uint32_t rtc_index;  // 0-15
  // Clock cells 13-15 (control registers D, E, F); cells 0-12 are RTCData's.
  uint8_t rtc_control[3];
};
extern SSPC7110Registers SPC7110Registers;

uint8_t SPC7110ReadRegister(uint16_t address);
void SPC7110WriteRegister(uint8_t value, uint16_t address);
uint8_t SPC7110ReadBank(uint32_t address);
uint8_t *SPC7110GetBasePointer(uint32_t address);
void SPC7110Init();
void SPC7110Reset();
// Advances the clock by the host seconds since its last update, less adjustment.
void SPC7110UpdateClock(int32_t adjustment);
void SPC7110PreSaveState();
void SPC7110PostLoadState();
// The snapshot made live, without the clock update.
void SPC7110RestoreSnapshot();

// The DMA's view of the data port: the next decompressed byte, and the
// counter step of a transfer of count bytes.
uint8_t SPC7110ReadDecompressedByte();
void SPC7110DmaCountDown(uint16_t count);

// The snapshot image of block "S71": the registers, then the decompressor's
// saved fields.
struct SSPC7110SnapshotState {
  SSPC7110Registers registers;
  uint32_t decomp_mode, decomp_offset;
  uint8_t decomp_buffer[64];
  uint32_t decomp_buffer_rdoffset, decomp_buffer_wroffset, decomp_buffer_length;
  CSPC7110Decompressor::Context context[32];
  uint8_t value, input, bits_left, span;
  uint32_t out, out1, inverts, lps;
  uint8_t pixel_order[16];
  uint8_t holding[16];
  uint8_t holding_count;
};
extern SSPC7110SnapshotState SPC7110SnapshotState;
