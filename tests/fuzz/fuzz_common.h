// Helpers shared by the fuzz targets.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Stops the run with a message; the sanitizers and ctest see the abort.
#define FUZZ_CHECK(cond)                                                       \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      abort();                                                                 \
    }                                                                          \
  } while (0)

namespace fuzz {

// A deterministic image for the patch targets.
inline std::vector<uint8_t> Image(uint32_t size, uint32_t room) {
  std::vector<uint8_t> v(room, 0);
  uint32_t x = 0x12345678;
  for (uint32_t i = 0; i < size; i++) v[i] = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  return v;
}

inline void PutLE32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(uint8_t(x >> (8 * i)));
}

}  // namespace fuzz
