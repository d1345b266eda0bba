// One driver for the UPS and BPS targets: both formats end in a footer of
// source CRC, target CRC and the patch's own CRC, so the target writes that
// footer and the patch's own CRC holds.
// Input: flags, then the patch between the magic and its footer.
// Flags: bit 0 source CRC of the image (else 0), bit 1 checks off, bit 2 a
// shorter image, bit 3 run once unchecked to learn the target CRC and then
// again with the checks on, bit 7 the input is the whole file as it is.
#pragma once
#include <zlib.h>

#include "fuzz_common.h"
#include "settings.h"

namespace fuzz {

using CrcPatchApply = bool (*)(const uint8_t *patch, size_t length, uint8_t *image, uint32_t capacity,
                               uint32_t &size);

inline uint32_t Crc(const uint8_t *p, size_t n) { return uint32_t(crc32(0L, p, uInt(n))); }

inline int RunCrcPatch(const uint8_t *data, size_t size, const char (&magic)[5], CrcPatchApply apply) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const uint32_t room = 0x3000;
  uint32_t n = (flags & 4) ? 0x800 : 0x1000;
  std::vector<uint8_t> image = Image(n, room);
  std::vector<uint8_t> patch;
  uint32_t target_crc = 0;
  for (int pass = 0; pass < ((flags & 8) ? 2 : 1); pass++) {
    if (flags & 0x80) {
      patch.assign(data + 1, data + size);
    } else {
      patch.assign(magic, magic + 4);
      patch.insert(patch.end(), data + 1, data + size);
      PutLE32(patch, (flags & 1) ? Crc(image.data(), n) : 0);
      PutLE32(patch, target_crc);
      PutLE32(patch, Crc(patch.data(), patch.size()));
    }
    EmulatorSettings.IgnorePatchChecksum = (flags & 2) || ((flags & 8) && pass == 0);
    std::vector<uint8_t> work = image;
    uint32_t size_now = n;
    bool ok = apply(patch.data(), patch.size(), work.data(), room, size_now);
    FUZZ_CHECK(size_now <= room);
    if (!ok) {
      FUZZ_CHECK(size_now == n);
      FUZZ_CHECK(work == image);
      break;
    }
    target_crc = Crc(work.data(), size_now);
  }
  EmulatorSettings.IgnorePatchChecksum = false;
  return 0;
}

}  // namespace fuzz
