// The freeze-state reader: a damaged state never crashes, a refused one
// leaves the machine exactly as it was, and an accepted one runs a frame.
// Input: edits of a valid state (fuzz_state_common.h), or a whole state when
// it starts with the magic.
#include <cstring>

#include "cpu/cpu.h"
#include "fuzz_state_common.h"
#include "state/freeze.h"
#include "state/freeze_registry.h"

namespace {
std::vector<uint8_t> Good;
std::vector<size_t> Marks;  // block header positions

uint64_t MachineHash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(Memory.WorkRAM, sizeof Memory.WorkRAM);
  mix(Memory.VRAM, sizeof Memory.VRAM);
  mix(&CpuRegisters.PBPC, 4);
  mix(&CpuState.Cycles, 4);
  mix(PpuState.CGDATA, sizeof PpuState.CGDATA);
  return h;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::LoadDemoOnce();
  if (Good.empty()) {
    Good.resize(QvlFreezeStateSize());
    FUZZ_CHECK(QvlFreezeToBuffer(Good.data(), uint32_t(Good.size())) == 1);
    for (size_t i = 14; i + 11 <= Good.size(); i++)
      if (Good[i + 3] == ':' && Good[i + 10] == ':' && Good[i] >= 'A' && Good[i] <= 'Z') Marks.push_back(i);
  }
  std::vector<uint8_t> state = size >= 8 && memcmp(data, "#!qvlsnp", 8) == 0
                                   ? std::vector<uint8_t>(data, data + size)
                                   : fuzz::Edit(Good, Marks, data, size);
  const uint64_t before = MachineHash();
  int result = QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size()));
  if (result != 1) {
    FUZZ_CHECK(MachineHash() == before);
    return 0;
  }
  QvlRunFrame();
  FUZZ_CHECK(QvlUnfreezeFromBuffer(Good.data(), uint32_t(Good.size())) == 1);
  return 0;
}
