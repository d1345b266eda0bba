// The BS-X satellite cartridge: BIOS, PSRAM and flash memory pack behind a
// memory controller at $5000 of banks $01-$0E, and the receiver registers
// $2188-$219F with files standing in for broadcasts.
#pragma once
#include <cstdint>
#include <cstdio>

struct SBSXState {
  // Saved in the freeze state, in this order.
  uint8_t dirty;
  uint8_t dirty2;
  uint8_t bootup;
  uint8_t flash_enable;
  uint8_t write_enable;
  uint8_t read_enable;
  uint32_t flash_command;
  uint32_t old_write;
  uint32_t new_write;
  uint8_t out_index;
  uint8_t output[32];
  uint8_t PPU[32];
  uint8_t MMC[16];
  uint8_t prevMMC[16];
  uint8_t test2192[32];

  // Not saved.
  uint8_t flash_status_once;
  uint8_t flash_status_word4;
  uint8_t flash_status_word2;
  FILE *stream1;
  FILE *stream2;
  uint8_t packet_latch1, data_latch1, packet_latch2, data_latch2;
  uint8_t stream1_loaded, stream1_first, stream1_count;
  uint16_t stream1_queue;
  uint8_t stream2_loaded, stream2_first, stream2_count;
  uint16_t stream2_queue;
};
extern SBSXState BSXState;

// The flash pack's size; the pack lies at the second slot's place in the image.
constexpr uint32_t BSX_FLASH_SIZE = 0x100000;
constexpr uint32_t BSX_BIOS_SIZE = 0x100000;

void BSXInit();
bool BSXLoadBios();
void BSXReset();
void BSXPostLoadState();
void BSXMapMemory();
void BSXMapPsramBanks(uint32_t firstBank);
uint8_t BSXReadByte(uint32_t address);
void BSXWriteByte(uint8_t value, uint32_t address);
uint8_t *BSXGetBasePointer(uint32_t address);
uint8_t BSXReadRegister(uint16_t address);
void BSXWriteRegister(uint8_t value, uint16_t address);
void BSXOpenStream1(int file);
void BSXOpenStream2(int file);
uint8_t BSXTimePacketByte();
// The memory pack the flash commands act on.
uint8_t *BSXPack();
