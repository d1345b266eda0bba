// MSU-1 data and audio files, loose beside the image or in its ".msu1"
// archive, read through the unit's ports: any files and any port sequence
// keep the unit's positions and status within bounds, and the ports read
// what a unit with those files can give.
// Input: flags (bit 0: the files go into the archive instead), two bytes of
// data-file length and the data file, two bytes of length and the audio
// file (track 0, also as track 1), then port operations of two bytes each.
#include <cstring>

#include "apu/resampler.h"
#include "chips/msu1.h"
#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "fuzz_files.h"
#include "settings.h"

namespace {

size_t Take(const uint8_t *data, size_t size, size_t &at, const uint8_t *&part) {
  if (at + 2 > size) {
    part = data + size;
    at = size;
    return 0;
  }
  size_t n = size_t(data[at]) << 8 | data[at + 1];
  at += 2;
  if (n > size - at) n = size - at;
  part = data + at;
  at += n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietStdout quiet;
  static const bool ready = [] {
    if (!fuzz::MemoryReady()) return false;
    snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "%s", fuzz::ScratchPath("game.sfc").c_str());
    QvlAllocateResampler(MSU1Resampler, 1 << 14);
    MSU1Resampler.Step = 1.0f;
    MSU1SetResampler(&MSU1Resampler);
    return true;
  }();
  if (!ready || size < 1) return 0;
  const bool archive = data[0] & 1;
  size_t at = 1;
  const uint8_t *msu, *pcm;
  const size_t msuLength = Take(data, size, at, msu);
  const size_t pcmLength = Take(data, size, at, pcm);
  const std::string loose[3] = {fuzz::ScratchPath("game.msu"), fuzz::ScratchPath("game-0.pcm"),
                                fuzz::ScratchPath("game-1.pcm")};
  const std::string zip = fuzz::ScratchPath("game.msu1");
  for (const std::string &f : loose) unlink(f.c_str());
  unlink(zip.c_str());
  if (archive) {
    // The archive's own bytes: what a damaged or hostile archive holds.
    fuzz::WriteBytes(zip, msu, msuLength);
  } else {
    fuzz::WriteBytes(loose[0], msu, msuLength);
    fuzz::WriteBytes(loose[1], pcm, pcmLength);
    fuzz::WriteBytes(loose[2], pcm, pcmLength);
  }

  EmulatorSettings.MSU1 = true;
  MSU1Reset();
  MSU1OpenData();
  int16_t out[512];
  for (; at + 1 < size; at += 2) {
    const uint8_t op = data[at], value = data[at + 1];
    const int port = op & 7;
    switch (op >> 3 & 3) {
      case 0: MSU1WritePort(port, value); break;
      case 1: {
        const uint8_t v = MSU1ReadPort(port);
        static const char kIdent[] = "S-MSU1";
        if (port >= 2) FUZZ_CHECK(v == uint8_t(kIdent[port - 2]));
        break;
      }
      case 2: MSU1GenerateAudio(1 + value * 8); break;
      default:
        QvlMixSoundOutput(out, 0);  // serves a pending clear as the consumer does
        while (QvlResampleAvailable(MSU1Resampler, out, 512) > 0) {}
        break;
    }
    FUZZ_CHECK((MSU1ReadPort(0) & 7) == MSU1_REVISION);
  }
  MSU1CloseStreams();
  return 0;
}
