// The SPC7110's stream decompressor: an adaptive binary arithmetic decoder
// with 32 contexts, in byte mode (0) and 2- and 4-bit pixel modes (1, 2).
#pragma once
#include <cstdint>

// The data ROM: the image from offset 0x100000 on. Offsets wrap by its size;
// an image without one reads 0 everywhere.
uint32_t SPC7110DataRomSize();
uint8_t SPC7110DataByte(uint32_t offset);

// The 53 probability states: LPS probability, next state after an LPS, after
// a renormalising MPS, and whether an LPS toggles the context's invert bit.
struct SSPC7110ProbabilityState {
  uint8_t probability, nextLps, nextMps, toggle;
};
extern const SSPC7110ProbabilityState SPC7110ProbabilityTable[53];
// Mode 2's next context by the current one (0-14) and the decoded symbol.
extern const uint8_t SPC7110Mode2NextContext[15][2];

class CSPC7110Decompressor {
 public:
  CSPC7110Decompressor();
  ~CSPC7110Decompressor();
  CSPC7110Decompressor(const CSPC7110Decompressor &) = delete;
  CSPC7110Decompressor &operator=(const CSPC7110Decompressor &) = delete;

  void Initialize(uint32_t mode, uint32_t offset, uint32_t skip);
  uint8_t ReadByte();
  // Stream stopped, ring empty (reset).
  void Stop();
  // Values restored from a file, kept inside what the decoder can index.
  void Sanitize();

  struct Context {
    uint8_t index;
    uint8_t invert;
  };

  uint32_t decomp_mode;  // 0-2, or 3: no stream
  uint32_t decomp_offset;
  uint8_t *decomp_buffer;  // the 64-byte output ring
  uint32_t decomp_buffer_rdoffset;
  uint32_t decomp_buffer_wroffset;
  uint32_t decomp_buffer_length;
  Context context[32];
  // The running stream's decoder registers: saved too, so that a loaded
  // state continues its stream.
  uint8_t value, input, bits_left, span;
  uint32_t out, out1, inverts, lps;
  uint8_t pixel_order[16];
  uint8_t holding[16];
  uint8_t holding_count;

 private:
  unsigned Symbol(int k, unsigned &iv);
  void Push(uint8_t v);
  void Mode0Byte();
  void Mode1Row();
  void Mode2Row();
};

extern CSPC7110Decompressor SPC7110Decompressor;
