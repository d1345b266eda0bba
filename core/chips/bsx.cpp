// The BS-X satellite cartridge: detection and BIOS loading, the memory map
// the MMC registers choose, the flash pack's commands and the receiver.
#include "chips/bsx.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "cart/cartridge.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"
#include "chips/chip_freeze.h"

// Emulates the satellite cartridge by turning controller registers into entries of the shared
// memory map and by answering the accesses that need a handler. Register writes collect in
// BSXState.MMC until a write to bank $0E makes BSXMapMemory copy them to prevMMC and build the map
// from that copy. Flash commands form a small state machine: BSXWriteByte sets flags that change
// what BSXReadByte returns. The receiver registers take packets from files, or from the clock when
// the channel is 0. BSXInit has to choose the pack before BSXReset sets the starting registers and
// maps memory.
SBSXState BSXState;

namespace {

const char kBiosTitle[] = "Satellaview BS-X     ";  // 21 characters at 0x7FC0

// The pack is fixed when the cartridge is set up; the flash base pointer is
// what code fetches from the command-mode blocks use.
uint8_t *Pack;
uint8_t *FlashBase;

inline bool HasBiosTitle(const uint8_t *image) { return memcmp(image + 0x7FC0, kBiosTitle, 21) == 0; }

// The index is the bank followed by one hex digit of block, so bank $7E block 5 is entry 0x7E5.
// Only the read map and the marks change here; BSXMapMemory calls DeriveWriteMap once after all
// blocks are set.
void SetBlock(uint32_t bank, uint32_t block, MapEntry e, bool ram, bool rom) {
  const int i = int(((bank & 0xFF) << 4) | block);
  Memory.ReadMap[i] = e;
  Memory.BlockIsRAM[i] = ram;
  Memory.BlockIsROM[i] = rom;
}
// host gives the host bytes for the start of a block (bus offset block x 0x1000).
inline void SetHost(uint32_t bank, uint32_t block, const uint8_t *host, bool ram, bool rom) {
  SetBlock(bank, block, QvlHostEntry(host, block << 12), ram, rom);
}

// Tests the committed copy, not MMC: a pending write to register 2 must not change how addresses
// are decoded while the old map is still in place.
inline bool HiRomMode() { return BSXState.prevMMC[2] != 0; }

// Flash blocks: banks $00-$3F and $80-$BF upper half, banks $40-$7F and $C0-$FF whole.
template <class F>
void ForFlashBlocks(F f) {
  for (uint32_t bank = 0; bank < 0x100; bank++) {
    const bool upper = (bank & 0x40) != 0;
    for (uint32_t block = upper ? 0 : 8; block < 16; block++) f(bank, block);
  }
}

// Has to agree with the layout in MapFlash, or handler accesses would reach other bytes than
// direct ones. In LoROM mode bits 16-20 of the address pick a 32 KB piece: $C1:8000 gives 0x8000,
// the same as bank (0xC1 & 0x1F) * 0x8000 there. Both forms stay below 1 MB.
inline uint32_t PackOffset(uint32_t address, bool hirom) {
  return hirom ? (address & 0xFFFFF) : (((address >> 1) & 0xF8000) | (address & 0x7FFF));
}

void MapFlash(bool writable) {
  const bool hirom = HiRomMode();
  ForFlashBlocks([&](uint32_t bank, uint32_t block) {
    const uint32_t o = block << 12;
    const uint32_t at = hirom ? (bank & 0x0F) * 0x10000 + o : (bank & 0x1F) * 0x8000 + (o & 0x7FFF);
    SetHost(bank, block, Pack + at, writable, !writable);
  });
}

// Runs after MapFlash and MapPsram because both can cover $7E-$7F, which must end up as work RAM.
// Within it, the $5000 blocks of banks $10-$17 are first set to CPU registers and then replaced by
// 4 KB slices of battery RAM, 32 KB in all.
void MapSystem() {
  for (uint32_t hb : {0x00u, 0x80u}) {
    for (uint32_t bank = hb; bank < hb + 0x40; bank++) {
      SetHost(bank, 0, Memory.WorkRAM, true, false);
      SetHost(bank, 1, Memory.WorkRAM + 0x1000, true, false);
      for (uint32_t block : {2u, 3u}) SetBlock(bank, block, BlockPpuRegisters, false, false);
      for (uint32_t block : {4u, 5u}) SetBlock(bank, block, BlockCpuRegisters, false, false);
      // The PSRAM windows at $6000-$7FFF keep their marks but not their bytes.
      for (uint32_t block : {6u, 7u}) Memory.ReadMap[(bank << 4) | block] = BlockWriteProtected;
    }
  }
  for (uint32_t bank : {0x7Eu, 0x7Fu})
    for (uint32_t block = 0; block < 16; block++)
      SetHost(bank, block, Memory.WorkRAM + ((bank & 1) << 16) + (block << 12), true, false);
  for (uint32_t bank = 0x10; bank <= 0x17; bank++) SetHost(bank, 5, Memory.SRAM + (bank - 0x10) * 0x1000, true, false);
}

// Registers 5 and 6 choose the first bank; registers 3 and 4 switch PSRAM on in the lower and
// upper half of the bus. In HiROM mode with 3 and 5 set and 4 and 6 clear, the base is $10, so
// banks $10-$17 and $50-$57 are mapped.
void MapPsram(bool hirom) {
  const uint8_t *m = BSXState.prevMMC;
  if (hirom) {
    const uint32_t b = m[5] ? (m[6] ? 0x30 : 0x10) : (m[6] ? 0x20 : 0x00);
    for (int half = 0; half < 2; half++) {
      if (!m[3 + half]) continue;
      const uint32_t hb = half ? 0x80 : 0x00;
      BSXMapPsramBanks(b + hb);
      BSXMapPsramBanks(b + hb + 0x40);
      for (uint32_t bank = hb + 0x20; bank < hb + 0x40; bank++)
        for (uint32_t block : {6u, 7u})
          SetHost(bank, block, Memory.BsxPackRam + (bank & 7) * 0x10000 + (block << 12), true, false);
    }
  } else {
    const uint32_t b = m[5] ? (m[6] ? 0x60 : 0x20) : (m[6] ? 0x40 : 0x00);
    if (m[3]) BSXMapPsramBanks(b);
    if (m[4]) BSXMapPsramBanks(b + 0x80);
    // LoROM mode also shows PSRAM at $70-$7F or $F0-$FF whatever base was chosen. The part over
    // $7E-$7F is taken back by MapSystem.
    if (m[3]) BSXMapPsramBanks(0x70);
    if (m[4]) BSXMapPsramBanks(0xF0);
  }
}

void CloseStream(FILE *&f) {
  if (f) fclose(f);
  f = nullptr;
}

// References into BSXState, so one set of functions serves both receivers and changes made through
// a temporary persist. The initialisers in Stream1 and Stream2 follow this member order.
struct SStreamRefs {
  FILE *&file;
  uint8_t &loaded, &first, &count;
  uint16_t &queue;
  uint8_t &packetLatch, &dataLatch;
  uint32_t reg;  // first register index of the stream: 8 or 14
};
SStreamRefs Stream1() {
  SBSXState &s = BSXState;
  return {s.stream1, s.stream1_loaded, s.stream1_first, s.stream1_count, s.stream1_queue,
          s.packet_latch1, s.data_latch1, 8};
}
SStreamRefs Stream2() {
  SBSXState &s = BSXState;
  return {s.stream2, s.stream2_loaded, s.stream2_first, s.stream2_count, s.stream2_queue,
          s.packet_latch2, s.data_latch2, 14};
}

uint16_t Channel(const SStreamRefs &r) { return uint16_t(BSXState.PPU[r.reg] | BSXState.PPU[r.reg + 1] << 8); }

void OpenStream(const SStreamRefs &r, int file) {
  SBSXState &s = BSXState;
  CloseStream(r.file);
  // The broadcast files are kept with the BIOS rather than at the root of the file system.
  char name[1025];
  // Channel 0x0121 with file 0 becomes BSX0121-0.bin. A name too long for the buffer counts as a
  // missing file.
  int n = snprintf(name, sizeof name, "%s/BSX%04X-%d.bin", QvlGetDirectory(DirBios), unsigned(Channel(r)), file);
  r.file = (n > 0 && n < int(sizeof name)) ? fopen(name, "rb") : nullptr;
  if (!r.file) {
    r.loaded = 0;
    return;
  }
  fseek(r.file, 0, SEEK_END);
  long size = ftell(r.file);
  fseek(r.file, 0, SEEK_SET);
  if (size < 0) size = 0;
  // Packets are 22 bytes and a partial one counts as whole: 45 bytes give 2.05, cut to 2 and
  // raised to 3.
  float packets = float(size) / 22.0f;
  uint32_t q = uint32_t(packets);
  if (float(q) < packets) q++;
  r.queue = uint16_t(q);
  r.loaded = 1;
  r.first = 1;
  s.PPU[r.reg + 5] = 0;  // $218D or $2193
}

// Registers relative to the stream's channel: +2 packet count, +3 status,
// +4 data, +5 the status bits gathered since the last read.
uint8_t ReadStreamRegister(const SStreamRefs &r, uint32_t which) {
  uint8_t *ppu = BSXState.PPU;
  switch (which) {
    case 2: {
      if (!(r.packetLatch && r.dataLatch)) return 0;
      if (Channel(r) == 0) return 1;
      // An empty queue moves on to the next numbered file. With files 0 and 1 present, count runs
      // 0, 1, 2; opening file 2 then fails, so the block below goes back to file 0 and sets count
      // to 1. A count of 1 after a failure means file 0 itself was missing, and 0 packets are
      // reported.
      if (r.queue == 0) {
        OpenStream(r, r.count);
        r.count++;
      }
      if (!r.loaded) {
        if (r.count <= 1) return 0;
        r.count = 1;
        OpenStream(r, 0);
        if (!r.loaded) return 0;
      }
      const uint8_t v = uint8_t(r.queue < 127 ? r.queue : 127);
      ppu[r.reg + 2] = v;
      return v;
    }
    case 3: {
      if (!r.packetLatch) return 0;
      uint8_t v;
      if (Channel(r) == 0) {
        v = ppu[r.reg + 3] = 0x90;
      } else if (!r.loaded) {
        v = ppu[r.reg + 3];
      } else {
        // The queue shrinks on status reads, not on data reads, so software is expected to read
        // status once per packet. Bit 4 marks a file's first packet and bit 7 its last; a file of
        // a single packet gives 0x90, the value channel 0 reports.
        r.queue--;
        v = 0;
        if (r.first) {
          v |= 0x10;
          r.first = 0;
        }
        if (r.queue == 0) v |= 0x80;
        ppu[r.reg + 3] = v;
      }
      ppu[r.reg + 5] |= v;
      return v;
    }
    case 4: {
      if (!r.dataLatch) return 0;
      uint8_t v;
      if (Channel(r) == 0) {
        v = BSXTimePacketByte();
      } else if (!r.loaded) {
        v = ppu[r.reg + 4];
      } else {
        int c = fgetc(r.file);
        // Past the end of the file the data read as 0xFF, which fills up a short last packet.
        v = c < 0 ? 0xFF : uint8_t(c);
      }
      ppu[r.reg + 4] = v;
      return v;
    }
    default: {
      const uint8_t v = ppu[r.reg + 5];
      ppu[r.reg + 5] = 0;
      return v;
    }
  }
}

void WriteChannel(const SStreamRefs &r, uint32_t half, uint8_t v) {
  if (half) v &= 0x3F;
  if (v == BSXState.PPU[r.reg + half]) r.count = 0;
  BSXState.PPU[r.reg + half] = v;
}

}  // namespace

uint8_t *BSXPack() { return Pack; }

bool BSXLoadBios() {
  char name[1025];
  snprintf(name, sizeof name, "%s/BS-X.bin", QvlGetDirectory(DirBios));
  FILE *f = fopen(name, "rb");
  if (!f) {
    snprintf(name, sizeof name, "%s/BS-X.bios", QvlGetDirectory(DirBios));
    f = fopen(name, "rb");
  }
  if (!f) return false;
  // Read aside: a short or unreadable file leaves the BIOS area as it was.
  std::vector<uint8_t> image(BSX_BIOS_SIZE);
  const size_t n = fread(image.data(), 1, BSX_BIOS_SIZE, f);
  fclose(f);
  if (n != BSX_BIOS_SIZE) return false;
  memcpy(Memory.BsxBios, image.data(), BSX_BIOS_SIZE);
  return true;
}

void BSXInit() {
  SEmulatorSettings &S = EmulatorSettings;
  SBSXState &s = BSXState;
  S.HasSatelliteCart = false;
  // The pack sits at the second slot's place, inside the image storage.
  uint32_t offset = uint32_t(MultiCartInfo.OffsetB);
  // Keeps the whole 1 MB pack inside the image storage; an offset beyond this falls back to the
  // start of the image.
  const uint32_t room = CMemory::ROM_STORAGE_SIZE - 0x8000 - BSX_FLASH_SIZE;
  if (offset > room) offset = 0;
  Pack = Memory.ROM + offset;
  if (Memory.RomSize == 0x100000 && HasBiosTitle(Memory.ROM)) {
    S.HasSatelliteCart = true;
    S.IsBSXBios = true;
    Memory.LoROM = 1;
    Memory.HiROM = 0;
    memcpy(Memory.BsxBios, Memory.ROM, BSX_BIOS_SIZE);
    s.bootup = 1;
  } else {
    S.IsBSXBios = false;
    // Judges a header at h by its bytes alone. Byte 0x16 passes with a zero low digit, from 0x10
    // to 0xC0; 0xFF needs 0xFF after it, and 0 needs a nonzero byte after it.
    auto passes = [](uint32_t h) {
      const uint8_t *r = Memory.ROM;
      if (r[h + 0x1A] != 0x33 && r[h + 0x1A] != 0xFF) return false;
      if (r[h + 0x15] != 0 && (r[h + 0x15] & 0x83) != 0x80) return false;
      const uint8_t m = r[h + 0x18];
      if (m != 0x20 && m != 0x21 && m != 0x30 && m != 0x31) return false;
      const uint8_t f = r[h + 0x16], g = r[h + 0x17];
      if (f == 0xFF) return g == 0xFF;
      if (f == 0) return g != 0;
      return (f & 0x0F) == 0 && f < 0xD0;
    };
    const bool lo = passes(0x7FC0), hi = passes(0xFFC0);
    if (!lo && !hi) return;
    S.HasSatelliteCart = true;
    Memory.HiROM = hi ? 1 : 0;
    Memory.LoROM = hi ? 0 : 1;
    uint8_t &rev = Memory.ROM[(lo ? 0x7FC0 : 0xFFC0) + 0x10];
    // Shifts the byte in the loaded image until bit 0 is set, so 0xF0 becomes 0x0F. Zero is
    // excluded because the loop would never end.
    if (rev && !(rev & 1)) {
      while (!(rev & 1)) rev >>= 1;
    }
    s.bootup = S.BSXBootup ? 1 : 0;
    // When no file can be loaded, a BIOS already in memory is kept if its title matches. Otherwise
    // the area is cleared and bootup is switched off.
    if (!BSXLoadBios() && !HasBiosTitle(Memory.BsxBios)) {
      s.bootup = 0;
      memset(Memory.BsxBios, 0, BSX_BIOS_SIZE);
    }
  }
  FlashBase = nullptr;
  SramFillByte = 0;
}

// Covers 512 KB either way: 8 banks of 64 KB in HiROM mode or 16 banks of 32 KB in LoROM mode.
// Without bit 6 in the first bank, only the upper half of each bank is mapped.
void BSXMapPsramBanks(uint32_t a) {
  const bool whole = (a & 0x40) != 0;
  if (HiRomMode()) {
    for (uint32_t k = 0; k < 8; k++)
      for (uint32_t block = whole ? 0 : 8; block < 16; block++)
        SetHost(a + k, block, Memory.BsxPackRam + k * 0x10000 + (block << 12), true, false);
  } else {
    for (uint32_t k = 0; k < 16; k++)
      for (uint32_t block = whole ? 0 : 8; block < 16; block++)
        SetHost(a + k, block, Memory.BsxPackRam + k * 0x8000 + ((block << 12) & 0x7FFF), true, false);
  }
}

void BSXMapMemory() {
  SBSXState &s = BSXState;
  // Commit first: the mapping helpers below read prevMMC. Later steps overwrite earlier ones, so
  // their order decides which memory wins where ranges overlap.
  memcpy(s.prevMMC, s.MMC, sizeof s.MMC);
  FlashBase = Pack;
  if (!Pack) return;
  MapFlash(s.write_enable != 0);
  if (s.prevMMC[0x0C]) ForFlashBlocks([](uint32_t bank, uint32_t block) { SetBlock(bank, block, BlockBsx, true, false); });
  MapPsram(HiRomMode());
  MapSystem();
  // Registers 7 and 8 lay the 1 MB BIOS over $00-$1F and $80-$9F, 32 KB per bank, hiding flash or
  // PSRAM mapped there.
  for (int half = 0; half < 2; half++) {
    if (!s.prevMMC[7 + half]) continue;
    for (uint32_t bank = 0; bank < 0x20; bank++)
      for (uint32_t block = 8; block < 16; block++)
        SetHost(bank + (half ? 0x80 : 0), block, Memory.BsxBios + bank * 0x8000 + ((block << 12) - 0x8000), false, true);
  }
  // Comes after MapSystem, which gave these same blocks to the CPU registers.
  for (uint32_t bank = 0x01; bank <= 0x0E; bank++) SetBlock(bank, 5, BlockBsx, false, false);
  s.dirty = s.dirty2 = 0;
  Memory.DeriveWriteMap();
}

uint8_t BSXReadByte(uint32_t address) {
  SBSXState &s = BSXState;
  const uint32_t bank = (address >> 16) & 0xFF;
  // Returns the latest value written, even if it has not been committed to the map yet.
  if (bank >= 0x01 && bank <= 0x0E && (address & 0xF000) == 0x5000) return s.MMC[bank];
  if (!Pack) return OpenBus;
  uint8_t v = Pack[PackOffset(address, HiRomMode())];
  const uint32_t o = address & 0xFFFF;
  if ((o == 0x0002 || o == 0x8002) && s.flash_status_word2) v = 0xC0;
  if ((o == 0x0004 || o == 0x8004) && s.flash_status_word4) v = 0x82;
  if (o == 0x5555 && s.flash_enable) v = 0x80;
  if (s.read_enable && o >= 0xFF00 && o <= 0xFF12 && !(o & 1)) {
    static const uint8_t id[4] = {0x4D, 0x50, 0x00, 0x1A};
    const uint32_t i = (o - 0xFF00) / 2;
    v = i < 4 ? id[i] : 0x00;
  }
  // Tested last so that it overrides the other answers, and cleared by the read: one status byte,
  // then normal data again.
  if (s.flash_status_once) {
    s.flash_status_once = 0;
    v = 0x80;
  }
  return v;
}

void BSXWriteByte(uint8_t v, uint32_t address) {
  SBSXState &s = BSXState;
  const uint32_t bank = (address >> 16) & 0xFF;
  if (bank >= 0x01 && bank <= 0x0E && (address & 0xF000) == 0x5000) {
    if (bank == 0x0E) {
      // Mapping happens only if some register changed since the last commit. It runs before the
      // new value of register $0E is stored, so prevMMC receives the earlier one.
      if (s.dirty) {
        BSXMapMemory();
        s.dirty = 0;
      }
    } else if (v != s.MMC[bank]) {
      s.dirty = 1;
    }
    s.MMC[bank] = v;
  }
  if (!Pack) return;
  // Checked before commands are decoded, so a data byte such as 0xFF is programmed rather than
  // taken as a command. Programming can only clear bits: 0xF0 written with 0x3C leaves 0x30. Each
  // byte needs its own 0x10 or 0x40 command.
  if (s.write_enable) {
    Pack[PackOffset(address, HiRomMode())] &= v;
    s.write_enable = 0;
    return;
  }
  s.flash_command = (s.flash_command << 8) | v;
  auto clearStatus = [&]() { s.flash_status_once = s.flash_status_word4 = s.flash_status_word2 = 0; };
  switch (v) {
    case 0x00: case 0xFF:
      s.flash_enable = s.write_enable = s.read_enable = 0;
      clearStatus();
      break;
    case 0x10: case 0x40:
      s.flash_enable = s.read_enable = 0;
      clearStatus();
      s.write_enable = 1;
      s.flash_status_once = 1;
      break;
    case 0x50:
      s.flash_enable = 0;
      clearStatus();
      break;
    case 0x70:
      s.flash_enable = s.write_enable = s.read_enable = 0;
      clearStatus();
      s.flash_status_once = 1;
      break;
    case 0x71:
      s.flash_enable = s.write_enable = s.read_enable = 0;
      clearStatus();
      s.flash_status_word4 = s.flash_status_word2 = 1;
      break;
    case 0x75:
      s.read_enable = 1;
      s.flash_status_once = 0;
      break;
    case 0xD0:
      // Erasing takes two bytes, and flash_command keeps the earlier one: 0x20 then 0xD0 leaves
      // 0x20D0 in the low 16 bits. The address of the second byte picks the 64 KB block; in LoROM
      // mode $C3:8000 selects 0x10000. Filling with 0xFF sets the bits that programming cannot.
      if ((s.flash_command & 0xFFFF) == 0x20D0) {
        const uint32_t base = s.MMC[2] ? (address & 0xF0000) : ((address >> 1) & 0xF0000);
        memset(Pack + base, 0xFF, 0x10000);
      } else if ((s.flash_command & 0xFFFF) == 0xA7D0) {
        memset(Pack, 0xFF, BSX_FLASH_SIZE);
      }
      break;
    default: break;
  }
}

uint8_t *BSXGetBasePointer(uint32_t) { return FlashBase; }

uint8_t BSXReadRegister(uint16_t address) {
  SBSXState &s = BSXState;
  if (address < 0x2188 || address > 0x2199) return OpenBus;
  const uint32_t i = address - 0x2180;
  // Both ranges reduce to 2-5, the offsets ReadStreamRegister expects: $218A and $2190 each become
  // 2. These reads can open files, use up packets or clear status.
  if (i >= 0x0A && i <= 0x0D) return ReadStreamRegister(Stream1(), i - 8);
  if (i >= 0x10 && i <= 0x13) return ReadStreamRegister(Stream2(), i - 14);
  return s.PPU[i];
}

void BSXWriteRegister(uint8_t v, uint16_t address) {
  SBSXState &s = BSXState;
  switch (address) {
    case 0x2188: WriteChannel(Stream1(), 0, v); break;
    case 0x2189: WriteChannel(Stream1(), 1, v); break;
    case 0x218B: s.packet_latch1 = v != 0; break;
    case 0x218C:
      // On channel 0 this restarts the time packet at its first byte. Both receivers share the one
      // index.
      if (Channel(Stream1()) == 0) s.out_index = 0;
      s.data_latch1 = v != 0;
      break;
    case 0x218E: WriteChannel(Stream2(), 0, v); break;
    case 0x218F: WriteChannel(Stream2(), 1, v); break;
    case 0x2191: s.packet_latch2 = v != 0; break;
    case 0x2192:
      if (Channel(Stream2()) == 0) s.out_index = 0;
      s.data_latch2 = v != 0;
      break;
    case 0x2194: s.PPU[0x14] = v & 0x0F; break;
    case 0x2197: s.PPU[0x17] = v; break;
    default: break;
  }
}

void BSXOpenStream1(int file) { OpenStream(Stream1(), file); }
void BSXOpenStream2(int file) { OpenStream(Stream2(), file); }

// Every call refreshes the clock fields from local time, then hands out one byte and advances the
// index. Weekday and month are stored from 1, so Sunday is 1; the year is low byte first, 2024
// giving 0xE8, 0x07.
uint8_t BSXTimePacketByte() {
  SBSXState &s = BSXState;
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  uint8_t *p = s.test2192;
  memset(p, 0, 10);
  p[4] = 0x10;
  p[5] = p[6] = 1;
  p[10] = uint8_t(t.tm_sec);
  p[11] = uint8_t(t.tm_min);
  p[12] = uint8_t(t.tm_hour);
  p[13] = uint8_t(t.tm_wday + 1);
  p[14] = uint8_t(t.tm_mday);
  p[15] = uint8_t(t.tm_mon + 1);
  const uint32_t year = uint32_t(t.tm_year + 1900);
  p[16] = uint8_t(year);
  p[17] = uint8_t(year >> 8);
  // A loaded index may lie anywhere; the packet is 23 bytes.
  if (s.out_index > 22) s.out_index = 0;
  const uint8_t v = p[s.out_index];
  s.out_index = s.out_index == 22 ? 0 : uint8_t(s.out_index + 1);
  return v;
}

void BSXReset() {
  SBSXState &s = BSXState;
  if (EmulatorSettings.IsBSXBios && Pack) memset(Pack, 0, BSX_FLASH_SIZE);
  memset(s.PPU, 0, sizeof s.PPU);
  memset(s.MMC, 0, sizeof s.MMC);
  memset(s.prevMMC, 0, sizeof s.prevMMC);
  memset(s.output, 0, sizeof s.output);
  s.flash_command = s.old_write = s.new_write = 0;
  s.out_index = 0;
  s.dirty = s.dirty2 = 0;
  s.flash_enable = s.write_enable = s.read_enable = 0;
  s.packet_latch1 = s.data_latch1 = s.packet_latch2 = s.data_latch2 = 0;
  s.stream1_loaded = s.stream1_first = s.stream2_loaded = s.stream2_first = 0;
  // With these values BSXMapMemory starts in HiROM mode with PSRAM at $30-$37 and $70-$77, and the
  // BIOS over both $00-$1F and $80-$9F. Register 12 stays 0, so flash blocks point straight at the
  // pack.
  for (int r : {2, 3, 5, 6, 7, 8, 9, 11, 14}) s.MMC[r] = 0x80;
  s.PPU[0x16] = 0x10;
  s.PPU[0x17] = 0x80;
  s.stream1_count = s.stream2_count = 0;
  CloseStream(s.stream1);
  CloseStream(s.stream2);
  if (EmulatorSettings.HasSatelliteCart) BSXMapMemory();
}

// Rebuilds the map from the registers in force when the state was saved. BSXMapMemory commits
// whatever MMC holds and clears the dirty flags, so prevMMC is put in its place for the call, and
// the pending values and flags are restored afterwards. A change not yet committed then still
// waits for the next write to bank $0E.
void BSXPostLoadState() {
  SBSXState &s = BSXState;
  uint8_t mmc[16];
  memcpy(mmc, s.MMC, sizeof mmc);
  const uint8_t dirty = s.dirty, dirty2 = s.dirty2;
  memcpy(s.MMC, s.prevMMC, sizeof s.MMC);
  if (EmulatorSettings.HasSatelliteCart) BSXMapMemory();
  memcpy(s.MMC, mmc, sizeof mmc);
  s.dirty = dirty;
  s.dirty2 = dirty2;
}

namespace {
const StateFieldSpec BSXFields[] = {
    QVL_INT(SBSXState, dirty),         QVL_INT(SBSXState, dirty2),        QVL_INT(SBSXState, bootup),
    QVL_INT(SBSXState, flash_enable),  QVL_INT(SBSXState, write_enable),  QVL_INT(SBSXState, read_enable),
    QVL_INT(SBSXState, flash_command), QVL_INT(SBSXState, old_write),     QVL_INT(SBSXState, new_write),
    QVL_INT(SBSXState, out_index),     QVL_ARRAY(SBSXState, output),      QVL_ARRAY(SBSXState, PPU),
    QVL_ARRAY(SBSXState, MMC),         QVL_ARRAY(SBSXState, prevMMC),     QVL_ARRAY(SBSXState, test2192),
};
FreezeBlock BSXBlock() {
  FreezeBlock b = QvlChipRecordBlock("BSX", OrderBSX, &BSXState, sizeof BSXState, BSXFields,
                                     QVL_FIELD_COUNT(BSXFields), [] { return EmulatorSettings.HasSatelliteCart; });
  b.post_load = [](int) { BSXPostLoadState(); };
  return b;
}
const QvlFreezeBlockRegistrar BSXRegistrar(BSXBlock());
}  // namespace
