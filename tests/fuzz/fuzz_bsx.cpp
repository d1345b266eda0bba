// BS-X broadcast files ("BSX<channel>-<n>.bin" beside the BIOS), read
// through the satellite receiver's registers: any file and any register
// sequence keep the streams' indexes within their packets.
// Input: two bytes of channel, two bytes of file length and the file
// (stream file 0 of that channel), then register operations of two bytes.
#include <cstring>

#include "chips/bsx.h"
#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "fuzz_files.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietStdout quiet;
  static const bool ready = [] {
    if (!fuzz::MemoryReady()) return false;
    snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "%s", fuzz::ScratchPath("bsx.sfc").c_str());
    return true;
  }();
  if (!ready || size < 4) return 0;
  const unsigned channel = unsigned(data[0]) << 8 | data[1];
  size_t length = size_t(data[2]) << 8 | data[3];
  size_t at = 4;
  if (length > size - at) length = size - at;
  char name[64];
  snprintf(name, sizeof name, "BSX%04X-0.bin", channel);
  fuzz::WriteBytes(fuzz::ScratchPath(name), data + at, length);
  at += length;

  BSXReset();
  // The channel registers of both streams name the file's channel.
  BSXWriteRegister(uint8_t(channel), 0x2188);
  BSXWriteRegister(uint8_t(channel >> 8), 0x2189);
  BSXWriteRegister(uint8_t(channel), 0x218E);
  BSXWriteRegister(uint8_t(channel >> 8), 0x218F);
  for (; at + 1 < size; at += 2) {
    const uint8_t op = data[at], value = data[at + 1];
    const uint16_t address = uint16_t(0x2188 + (op & 0x7F) % 0x12);
    if (op & 0x80) BSXWriteRegister(value, address);
    else BSXReadRegister(address);
    FUZZ_CHECK(BSXState.out_index <= 22);
  }
  BSXOpenStream1(0);
  BSXOpenStream2(0);
  BSXReset();
  unlink(fuzz::ScratchPath(name).c_str());
  return 0;
}
