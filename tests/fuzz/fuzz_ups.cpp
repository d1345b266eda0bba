// UPS on a small ROM room; the input and flags are those of the shared
// CRC-footer driver.
#include "fuzz_crc_patch.h"
#include "cart/patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::RunCrcPatch(data, size, "UPS1", QvlApplyUPSBuffer);
}
