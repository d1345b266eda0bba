// The rewind ring of XOR differences between consecutive freeze states.
#include "state/rewind.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include "ppu/ppu.h"
#include "settings.h"
#include "state/freeze.h"

CRewindBuffer RewindBuffer;

CRewindBuffer::CRewindBuffer()
    : ring(nullptr), slot_count(0), mask(0), current_state(nullptr), scratch_state(nullptr), head(0), tail(0),
      state_words(0), state_size(0), budget_bytes(0), ready(false), pushed(false) {}

CRewindBuffer::~CRewindBuffer() { Release(); }

void CRewindBuffer::Release() {
  delete[] ring;
  delete[] current_state;
  delete[] scratch_state;
  ring = nullptr;
  current_state = scratch_state = nullptr;
  ready = false;
}

bool CRewindBuffer::Init(uint32_t budget) {
  Release();
  budget_bytes = budget;
  if (budget < 16) return false;
  uint64_t p = 1;
  while (p < budget) p <<= 1;
  uint64_t bytes = (p - budget < budget - p / 2) ? p : p / 2;
  slot_count = uint32_t(bytes / sizeof(Slot));
  mask = slot_count - 1;
  ring = new (std::nothrow) Slot[slot_count];
  if (!ring) return false;
  return Reallocate();
}

// Sizes the two state arrays for the state as it is now and empties the
// history (a state that grew, with a movie say, must not be cut).
bool CRewindBuffer::Reallocate() {
  delete[] current_state;
  delete[] scratch_state;
  current_state = scratch_state = nullptr;
  ready = false;
  state_size = QvlFreezeStateSize();
  state_words = (state_size + 3) / 4;
  if (state_size >= budget_bytes || !ring) return false;
  current_state = new (std::nothrow) uint32_t[state_words]();
  scratch_state = new (std::nothrow) uint32_t[state_words]();
  if (!current_state || !scratch_state) return false;
  head = 1;
  tail = 0;
  ring[0] = Slot{0, 0};
  pushed = false;
  ready = true;
  return true;
}

bool CRewindBuffer::RecomputeTail() {
  tail = Next(head);
  // Bounded: one lap at most, whatever the ring holds.
  for (uint32_t n = 0; n < slot_count; n++, tail = Next(tail))
    if (IsMarker(tail)) return true;
  return false;
}

bool CRewindBuffer::Push() {
  if (!ready) return false;
  uint8_t *bytes = reinterpret_cast<uint8_t *>(scratch_state);
  memset(bytes + (state_words * 4 - 4), 0, 4);
  if (!QvlFreezeToBuffer(bytes, state_size)) {
    // The state grew: start over at its new size.
    if (!Reallocate()) return false;
    bytes = reinterpret_cast<uint8_t *>(scratch_state);
    if (!QvlFreezeToBuffer(bytes, state_size)) return false;
  }
  bool wrapped = false;
  ring[head] = Slot{0, 0};
  head = Next(head);
  if (head == tail) wrapped = true;
  uint32_t written = 1;
  for (uint32_t i = 0; i < state_words; i++) {
    uint32_t diff = scratch_state[i] ^ current_state[i];
    if (!diff) continue;
    ring[head] = Slot{i, diff};
    head = Next(head);
    if (head == tail) wrapped = true;
    if (++written >= slot_count) break;  // a group longer than the ring
  }
  if (written >= slot_count) {
    // One state's changes do not fit: the history cannot hold it, so it
    // starts again from this state alone.
    std::swap(scratch_state, current_state);
    head = 1;
    tail = 0;
    ring[0] = Slot{0, 0};
    pushed = true;
    return true;
  }
  if (wrapped && !RecomputeTail()) {
    head = 1;
    tail = 0;
    ring[0] = Slot{0, 0};
  }
  std::swap(scratch_state, current_state);
  pushed = true;
  return true;
}

int CRewindBuffer::Pop() {
  if (!ready) return 0;
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(current_state);
  if (pushed) {
    pushed = false;
    return QvlUnfreezeFromBuffer(bytes, state_size);
  }
  head = Prev(head);
  if (head == tail) {
    head = Next(head);
    return 0;
  }
  for (uint32_t n = 0; !IsMarker(head) && n < slot_count; n++) {
    const Slot &s = ring[head];
    if (s.index < state_words) current_state[s.index] ^= s.value;
    head = Prev(head);
  }
  if (head == tail) head = Next(head);
  return QvlUnfreezeFromBuffer(bytes, state_size);
}

bool QvlRewindInit(uint32_t megabytes) {
  if (megabytes == 0) return false;
  if (megabytes > 1024) megabytes = 1024;
  uint64_t budget = uint64_t(megabytes) * 1048576;
  if (budget > 0xFFFFFFFFu) budget = 0x80000000u;
  return RewindBuffer.Init(uint32_t(budget));
}

void QvlRewindFrameStep() {
  SEmulatorSettings &s = EmulatorSettings;
  if (s.Paused || s.RewindBufferSize == 0 || s.NetPlay) return;
  if (s.Rewinding) {
    s.Rewinding = RewindBuffer.Pop() == 1;
    return;
  }
  uint32_t granularity = s.RewindGranularity < 1 ? 1 : s.RewindGranularity;
  if (PpuInternalState.TotalFrames % granularity == 0) RewindBuffer.Push();
}
