// The rewind ring of XOR differences between consecutive freeze states.
#include "state/rewind.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include "frontend.h"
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

// A slot with this index carries the change of the state's length (XOR of
// the old and new byte counts), so a state that grows or shrinks, with a
// movie say, is stored and restored whole.
static const uint32_t kLengthSlot = 0xFFFFFFFFu;

bool CRewindBuffer::Init(uint64_t budget) {
  Release();
  if (budget > (1u << 30)) budget = 1u << 30;  // 1024 MB at most
  budget_bytes = budget;
  if (budget < 16) return false;
  uint64_t p = 1;
  while (p < budget) p <<= 1;
  uint64_t bytes = (p - budget < budget - p / 2) ? p : p / 2;
  slot_count = uint32_t(bytes / sizeof(Slot));
  mask = slot_count - 1;
  ring = new (std::nothrow) Slot[slot_count];
  if (!ring) return false;
  return Reallocate(QvlFreezeStateSize());
}

void CRewindBuffer::Restart() {
  head = 1;
  tail = 0;
  ring[0] = Slot{0, 0};
  pushed = false;
}

// Sizes the two state arrays for needed bytes and some room to grow, and
// empties the history.
bool CRewindBuffer::Reallocate(uint32_t needed) {
  delete[] current_state;
  delete[] scratch_state;
  current_state = scratch_state = nullptr;
  ready = false;
  if (needed >= budget_bytes || !ring) {
    if (ring) QvlShowMessage(MSG_WARNING, 0, "Rewind buffer too small for the state: rewinding is off");
    return false;
  }
  uint64_t room = uint64_t(needed) + needed / 8 + 65536;
  state_words = uint32_t((room + 3) / 4);
  current_state = new (std::nothrow) uint32_t[state_words]();
  scratch_state = new (std::nothrow) uint32_t[state_words]();
  if (!current_state || !scratch_state) return false;
  state_size = 0;  // the zeroed array: a state of no bytes
  Restart();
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
  const uint32_t capacity = state_words * 4;
  uint32_t length = 0;
  if (!QvlFreezeToBuffer(bytes, capacity, &length)) {
    // Grown past the room: start over with more.
    if (!Reallocate(QvlFreezeStateSize())) return false;
    bytes = reinterpret_cast<uint8_t *>(scratch_state);
    if (!QvlFreezeToBuffer(bytes, state_words * 4, &length)) return false;
  }
  memset(bytes + length, 0, state_words * 4 - length);
  bool wrapped = false;
  uint32_t written = 0;
  auto put = [&](uint32_t index, uint32_t value) {
    ring[head] = Slot{index, value};
    head = Next(head);
    if (head == tail) wrapped = true;
    written++;
  };
  put(0, 0);
  if (length != state_size) put(kLengthSlot, length ^ state_size);
  for (uint32_t i = 0; i < state_words && written < slot_count; i++) {
    uint32_t diff = scratch_state[i] ^ current_state[i];
    if (diff) put(i, diff);
  }
  std::swap(scratch_state, current_state);
  state_size = length;
  if (written >= slot_count) {
    // One state's changes do not fit the ring: the history starts again
    // from this state alone.
    Restart();
    pushed = true;
    return true;
  }
  if (wrapped && !RecomputeTail()) Restart();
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
    if (s.index == kLengthSlot) state_size ^= s.value;
    else if (s.index < state_words) current_state[s.index] ^= s.value;
    head = Prev(head);
  }
  if (head == tail) head = Next(head);
  if (state_size > state_words * 4) state_size = state_words * 4;
  return QvlUnfreezeFromBuffer(bytes, state_size);
}

bool QvlRewindInit(uint32_t megabytes) {
  if (megabytes == 0) return false;
  if (megabytes > 1024) megabytes = 1024;
  return RewindBuffer.Init(uint64_t(megabytes) * 1048576);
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
