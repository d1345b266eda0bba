// The S-DD1: ROM bank windows for banks $C0-$FF and the decompressor that
// DMA transfers read through.
#pragma once
#include <cstddef>
#include <cstdint>

void SDD1SetBankMap(int window, uint8_t unit);
void SDD1Reset();
void SDD1PostLoadState();
// Decompresses length bytes (0 means 65536) from the compressed data at in,
// of which available bytes may be read; input past them reads as 0.
void SDD1DecompressBounded(uint8_t *out, const uint8_t *in, size_t available, int length);
// The DMA's call: the input's bounds are those of the host memory holding it.
void SDD1Decompress(uint8_t *out, const uint8_t *in, int length);
