// The OBC1 object controller: 8 KB of RAM at $6000-$7FFF and register cells
// at $7FF0-$7FF6 that reach one entry of a sprite table kept in that RAM.
#pragma once
#include <cstdint>

struct SOBC1State {
  uint16_t address;  // selected entry, 0-127
  uint16_t basePtr;  // RAM offset of the table: 0x1800 or 0x1C00
  uint16_t shift;    // bit position of the entry's field in its high-part byte
};
extern SOBC1State OBC1State;

uint8_t OBC1Read(uint16_t address);
void OBC1Write(uint8_t value, uint16_t address);
uint8_t *OBC1GetBasePointer(uint16_t address);
uint8_t *OBC1GetMemPointer(uint16_t address);
void OBC1Reset();
