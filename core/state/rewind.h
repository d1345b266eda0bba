// The rewind ring: states stored as the 32-bit words that changed since the
// previous one, undone one group at a time.
#pragma once
#include <cstdint>

class CRewindBuffer {
 public:
  CRewindBuffer();
  ~CRewindBuffer();
  CRewindBuffer(const CRewindBuffer &) = delete;
  CRewindBuffer &operator=(const CRewindBuffer &) = delete;

  // Sizes the ring for a byte budget; false leaves rewinding off.
  bool Init(uint64_t budget);
  // Stores the running state as a new group.
  bool Push();
  // Steps back one group and loads it: 0 when nothing is left, else the
  // load's result code.
  int Pop();
  void Release();
  bool Ready() const { return ready; }

 private:
  struct Slot {
    uint32_t index;
    uint32_t value;
  };
  bool IsMarker(int32_t at) const { return ring[at].index == 0 && ring[at].value == 0; }
  int32_t Next(int32_t at) const { return int32_t((uint32_t(at) + 1) & mask); }
  int32_t Prev(int32_t at) const { return int32_t((uint32_t(at) - 1) & mask); }
  // Moves tail to the first marker after head; false when there is none.
  bool RecomputeTail();
  bool Reallocate(uint32_t needed);
  void Restart();

  Slot *ring;
  uint32_t slot_count;
  uint32_t mask;
  uint32_t *current_state;
  uint32_t *scratch_state;
  int32_t head;
  int32_t tail;
  uint32_t state_words;  // words of the two state arrays (the state and room to grow)
  uint32_t state_size;   // bytes of the current state
  uint64_t budget_bytes;
  bool ready;
  bool pushed;
};

extern CRewindBuffer RewindBuffer;

// The front end's per-frame step: pops while rewinding, otherwise pushes
// every granularity frames (a granularity below 1 counts as 1).
void QvlRewindFrameStep();
// Start-up: a budget in megabytes (capped at 1024); 0 leaves rewinding off.
bool QvlRewindInit(uint32_t megabytes);
