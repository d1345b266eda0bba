// Tile converters and tile caches: VRAM bit planes become 64 linear pixel
// bytes per tile, converted on first use and kept per pixel format.
#pragma once
#include <cstdint>
#include "ppu/render.h"

// The caches and their state arrays (PpuInternalState.TileCaches and
// TileCacheStates, TileCacheBytes and TileCacheTiles long) belong to the
// memory map, which allocates them.

uint8_t QvlConvertTile2bpp(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile4bpp(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile8bpp(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile2bppHiresOdd(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile2bppHiresEven(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile4bppHiresOdd(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile4bppHiresEven(uint8_t *entry, uint32_t address, uint32_t tileNumber);
