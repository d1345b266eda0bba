// UPS on a small ROM room. Input: flags, then the patch between "UPS1" and
// its footer; the target writes the footer so the patch's own CRC holds.
// Flags: bit 0 input CRC of the image (else 0), bit 1 image checks off,
// bit 2 a shorter image, bit 3 run once unchecked to learn the output CRC and
// then again with the checks on, bit 7 the input is the whole file as it is.
#include <zlib.h>

#include "fuzz_common.h"
#include "patch.h"
#include "settings.h"

static uint32_t Crc(const uint8_t *p, size_t n) { return uint32_t(crc32(0L, p, uInt(n))); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const uint32_t room = 0x3000;
  uint32_t n = (flags & 4) ? 0x800 : 0x1000;
  std::vector<uint8_t> image = fuzz::Image(n, room);
  std::vector<uint8_t> patch;
  uint32_t out_crc = 0;
  for (int pass = 0; pass < ((flags & 8) ? 2 : 1); pass++) {
    if (flags & 0x80) {
      patch.assign(data + 1, data + size);
    } else {
      patch.assign({'U', 'P', 'S', '1'});
      patch.insert(patch.end(), data + 1, data + size);
      fuzz::PutLE32(patch, (flags & 1) ? Crc(image.data(), n) : 0);
      fuzz::PutLE32(patch, out_crc);
      fuzz::PutLE32(patch, Crc(patch.data(), patch.size()));
    }
    EmulatorSettings.IgnorePatchChecksum = (flags & 2) || ((flags & 8) && pass == 0);
    std::vector<uint8_t> work = image;
    uint32_t size_now = n;
    bool ok = QvlApplyUPSBuffer(patch.data(), patch.size(), work.data(), room, size_now);
    FUZZ_CHECK(size_now <= room);
    if (!ok) {
      FUZZ_CHECK(size_now == n);
      FUZZ_CHECK(work == image);
      break;
    }
    out_crc = Crc(work.data(), size_now);
  }
  EmulatorSettings.IgnorePatchChecksum = false;
  return 0;
}
