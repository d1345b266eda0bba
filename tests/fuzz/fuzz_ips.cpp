// IPS records on a small ROM room: nothing is written past the room, and a
// rejected patch leaves the image and its size exactly as they were.
// Input: flags (bit 0 copier header), two size bytes, then the bytes after "PATCH".
#include <cstring>

#include "fuzz_common.h"
#include "cart/patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const uint32_t room = 0x4000;
  const int32_t header = (data[0] & 1) ? 512 : 0;
  uint32_t n = ((uint32_t(data[1]) << 8) | data[2]) % (room + 1);
  std::vector<uint8_t> image = fuzz::Image(n, room);
  const std::vector<uint8_t> before = image;
  const uint32_t n_before = n;
  bool ok = QvlApplyIPSBuffer(data + 3, size - 3, header, image.data(), room, n);
  FUZZ_CHECK(n <= room);
  if (!ok) {
    FUZZ_CHECK(n == n_before);
    FUZZ_CHECK(image == before);
  }
  return 0;
}
