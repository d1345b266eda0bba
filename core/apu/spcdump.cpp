// Sound dumps: the whole sound unit in the common 66048-byte .spc layout.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/smp.h"
#include "byteorder.h"
#include "frontend.h"
#include "state/directories.h"

namespace {

const char kSpcSignature[] = "SNES-SPC700 Sound File Data v0.30";
constexpr int kDirSpc = 8;

// One static image, refilled by each write, so two dumps must not run at the same time.
uint8_t SpcImage[SPC_FILE_SIZE];

}  // namespace

// Fills SPC_FILE_SIZE bytes at image. RAM starts at 0x100, the 128 DSP registers follow it at
// 0x10100, and the 64 boot ROM bytes at 0x101C0 end at 0x10200, which is 66048. Bytes that no line
// sets keep the zero from the memset.
void QvlBuildSpcImage(uint8_t *image) {
  const CSoundCpu &cpu = SoundCpu;
  uint8_t *img = image;
  memset(img, 0, SPC_FILE_SIZE);
  // 33 characters, without the terminating zero.
  memcpy(img, kSpcSignature, 33);
  img[0x21] = 26;
  img[0x22] = 26;
  img[0x23] = 27;
  img[0x24] = 30;
  qvl::StoreLE16(img + 0x25, cpu.PC);
  img[0x27] = cpu.A;
  img[0x28] = cpu.X;
  img[0x29] = cpu.Y;
  img[0x2A] = cpu.GetPSW();
  img[0x2B] = cpu.SP;

  uint8_t *ram = img + 0x100;
  // Has to come before the register writes below, which replace bytes of this copy.
  memcpy(ram, cpu.Ram, 65536);
  // The registers as a read would see them, but without a read's side
  // effects: the game keeps its timer counts.
  ram[0xF2] = uint8_t(cpu.DspAddress);
  // The mask keeps the index within the 128 registers: address 0x8C reads entry 0x0C.
  ram[0xF3] = SoundDsp.Visible[cpu.DspAddress & 0x7F];
  for (int i = 0; i < 4; i++) ram[0xF4 + i] = SoundCoupling.InputPorts[i];
  ram[0xF8] = uint8_t(cpu.RegF8);
  ram[0xF9] = uint8_t(cpu.RegF9);
  for (int i = 0; i < 3; i++) ram[0xFD + i] = cpu.Timers[i].Output;

  memcpy(img + 0x10100, SoundDsp.Visible, 128);
  memcpy(img + 0x101C0, SoundBootRom, 64);
}

bool QvlWriteSpcFile(const char *filename) {
  if (!filename || !filename[0]) return false;
  // Written beside the target and renamed, so a failed write leaves no broken dump.
  char temp[1100];
  int n = snprintf(temp, sizeof temp, "%s.tmp", filename);
  if (n < 0 || n >= int(sizeof temp)) return false;
  QvlMakeParentDirectory(filename);
  FILE *f = fopen(temp, "wb");
  if (!f) return false;
  QvlBuildSpcImage(SpcImage);
  bool ok = fwrite(SpcImage, 1, sizeof SpcImage, f) == sizeof SpcImage;
  // Buffered data may reach the disk only in fclose, so its failure counts as a failed write.
  if (fclose(f) != 0) ok = false;
  if (ok && rename(temp, filename) != 0) ok = false;
  if (!ok) {
    remove(temp);
    fprintf(stderr, "Couldn't write file %s.\n", filename);
  }
  return ok;
}

void QvlDumpSpcOnKeyOn(CSoundDsp *) {
  char name[1025];
  bool found = false;
  for (int i = 0; i < 1000 && !found; i++) {
    char ending[16];
    snprintf(ending, sizeof ending, ".%03d.spc", i);
    const char *candidate = QvlGetFilename(ending, kDirSpc);
    if (!candidate[0]) break;
    struct stat st;
    // A failing stat is taken to mean that the name is free. An empty candidate ends the search
    // with found still false, so nothing is written.
    if (stat(candidate, &st) != 0) {
      snprintf(name, sizeof name, "%s", candidate);
      found = true;
    }
  }
  if (!found) {
    fprintf(stderr, "No free .spc name (000 to 999 are taken); no dump written.\n");
    return;
  }
  if (QvlWriteSpcFile(name)) printf("Dumped key-on triggered spc snapshot.\n");
}
