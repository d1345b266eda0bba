// Tile converters and tile caches: VRAM bit planes become 64 linear pixel
// bytes per tile, converted on first use and kept per pixel format.
#pragma once
#include <cstdint>
#include "render.h"

// Slots (state bytes) and cache bytes of each cache, in the order of
// PpuInternalState.TileCaches.
extern const uint32_t TileCacheSlots[TILE_CACHE_COUNT];
extern const uint32_t TileCacheBytes[TILE_CACHE_COUNT];

// Points PpuInternalState.TileCaches / TileCacheStates at the renderer's
// storage (once) and clears every state; true when the storage is there.
bool QvlAttachTileCaches();

uint8_t QvlConvertTile2bpp(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile4bpp(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile8bpp(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile2bppHiresOdd(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile2bppHiresEven(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile4bppHiresOdd(uint8_t *entry, uint32_t address, uint32_t tileNumber);
uint8_t QvlConvertTile4bppHiresEven(uint8_t *entry, uint32_t address, uint32_t tileNumber);
