// quorvel-romfix IMAGE: writes the checksum and its complement into the
// LoROM header ($7FC0) of a linked test image, in place.
#include <cstdint>
#include <cstdio>
#include <vector>

static const size_t kHeader = 0x7FC0;

// Sum of an image as the console's header checksum counts it: an image whose
// size is not a power of two has its last part mirrored up to the next one.
static uint16_t ImageChecksum(const std::vector<uint8_t> &rom) {
  size_t size = rom.size();
  size_t base = 1;
  while (base * 2 <= size) base *= 2;
  uint32_t sum = 0;
  for (size_t i = 0; i < base; i++) sum += rom[i];
  if (size > base) {
    size_t rest = size - base;
    size_t span = 1;
    while (span < rest) span *= 2;
    uint32_t restSum = 0;
    for (size_t i = base; i < size; i++) restSum += rom[i];
    sum += restSum * uint32_t(base / span);
  }
  return uint16_t(sum);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: quorvel-romfix IMAGE\n");
    return 2;
  }
  FILE *f = fopen(argv[1], "rb");
  if (!f) {
    fprintf(stderr, "quorvel-romfix: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> rom;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) rom.insert(rom.end(), buf, buf + n);
  fclose(f);
  if (rom.size() < 0x8000) {
    fprintf(stderr, "quorvel-romfix: %s is smaller than one 32 KB bank\n", argv[1]);
    return 1;
  }
  // With complement + checksum = $FFFF the four bytes always add up to
  // 2 x $FF, so summing over these placeholders gives the final sum.
  rom[kHeader + 0x1C] = 0xFF;
  rom[kHeader + 0x1D] = 0xFF;
  rom[kHeader + 0x1E] = 0x00;
  rom[kHeader + 0x1F] = 0x00;
  uint16_t sum = ImageChecksum(rom);
  uint16_t complement = uint16_t(~sum);
  rom[kHeader + 0x1C] = uint8_t(complement);
  rom[kHeader + 0x1D] = uint8_t(complement >> 8);
  rom[kHeader + 0x1E] = uint8_t(sum);
  rom[kHeader + 0x1F] = uint8_t(sum >> 8);
  f = fopen(argv[1], "r+b");
  if (!f || fseek(f, long(kHeader + 0x1C), SEEK_SET) != 0 || fwrite(&rom[kHeader + 0x1C], 1, 4, f) != 4) {
    fprintf(stderr, "quorvel-romfix: cannot write %s\n", argv[1]);
    if (f) fclose(f);
    return 1;
  }
  fclose(f);
  return 0;
}
