// Buttons animated from an image strip: a picture of equal frames in rows
// and columns, described by the tool types of its icon sidecar.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/reaction.h"

struct ButtonAnim {
  std::vector<ra::Image> frameList;  // frame 0 first
  ra::Image master;
  int32_t frames = 0, rows = 0, columns = 0, frameWidth = 0, frameHeight = 0;
  int32_t frameTicks = 0, startFrame = 0, reverse = 0;
  ra::Window *window = nullptr;
  std::thread task;
  ra::Gadget *gadget = nullptr;
  int32_t minFrame = 0, maxFrame = 0;
  std::atomic<int32_t> animating{0};
  int32_t priority = 0;
  std::atomic<bool> stop{false};
  // The frame the task shows now; the owner hands it to the gadget.
  std::atomic<int32_t> shownFrame{-1};
  // Called by the task (on its own thread) when it shows the next frame, so
  // an owner that sleeps until something changes wakes to draw it.
  void (*onFrame)() = nullptr;
  // The stop handshake and the task's wait; "waitingUntil" is the tick the
  // task waits for (0 while it is not waiting).
  std::mutex lock;
  std::condition_variable wake;
  uint64_t waitingUntil = 0;
};

enum : uint32_t {
  BAA_Window = 0x80000000u, BAA_FrameWidth, BAA_FrameHeight, BAA_Frames, BAA_FrameTicks, BAA_StartFrame,
  BAA_Reverse, BAA_MinFrame, BAA_MaxFrame, BAA_Animate, BAA_Gadget, BAA_Priority
};

// The geometry of a strip picture of width x height: false (with the reason
// in *error) when no frame fits.
bool ButtonAnimGeometry(ButtonAnim &a, uint32_t width, uint32_t height, int32_t border, std::string *error);
// Reads "<strip>" (a PNG) and "<strip>.info.txt"; nullptr on failure, the
// reason on stderr.
ButtonAnim *CreateButtonAnim(const std::string &strip);
void DisposeButtonAnim(ButtonAnim *a);
// nullptr for an index outside the list.
const ra::Image *GetButtonAnimFrame(const ButtonAnim *a, int index);
int GetButtonAnimAttr(uint32_t tag, const ButtonAnim *a, intptr_t *result);
int SetButtonAnimAttr(uint32_t tag, ButtonAnim *a, intptr_t value);
void StartButtonAnim(ButtonAnim *a);
void StopButtonAnim(ButtonAnim *a);
// The frames one animation pass shows, in order (the task's rule).
std::vector<int> ButtonAnimPass(const ButtonAnim &a);
// Gives the gadget the frame the task shows now; called by the owner's loop.
void ApplyButtonAnimFrame(ButtonAnim *a);
// The ticks (1/50 s) the animation waits on: the host's clock, or a clock
// that only AdvanceButtonAnimClock moves (scripted runs, which then show the
// same frames on every run).
void UseManualButtonAnimClock(bool manual);
// Moves the manual clock on and returns once the task has shown every frame
// due by then (bounded).
void AdvanceButtonAnimClock(ButtonAnim *a, uint64_t ticks);
// Width and height of a PNG file from its header; false when it is none.
bool ReadPngSize(const std::string &file, uint32_t *width, uint32_t *height);
