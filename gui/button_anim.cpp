// Image-strip buttons: frames from a strip and the animation task.
#include "button_anim.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/paths.h"
#include "platform/tooltypes.h"

// Cuts a PNG strip into equal frames and plays them on a button from a background thread. Creation
// reads the picture size and the icon's settings, then builds the frame list; the window and
// gadget must be set before the animation can start. The thread only publishes the number of the
// current frame, and the owner's loop copies that frame to the gadget. Lock, condition variable
// and stop flag tie the thread to its owner, and the clock can be real or moved by hand.
bool ReadPngSize(const std::string &file, uint32_t *width, uint32_t *height) {
  FILE *f = fopen(platform::FindPath(file).c_str(), "rb");
  if (!f) return false;
  // A PNG starts with 8 signature bytes, a 4-byte chunk length and the type "IHDR"; width and
  // height follow at bytes 16 and 20, high byte first. The outputs stay untouched unless all of
  // this matches.
  unsigned char h[24];
  bool ok = fread(h, 1, sizeof h, f) == sizeof h && memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0 && memcmp(h + 12, "IHDR", 4) == 0;
  fclose(f);
  if (!ok) return false;
  *width = uint32_t(h[16]) << 24 | uint32_t(h[17]) << 16 | uint32_t(h[18]) << 8 | h[19];
  *height = uint32_t(h[20]) << 24 | uint32_t(h[21]) << 16 | uint32_t(h[22]) << 8 | h[23];
  return true;
}

// Replaces zero ticks and rows with defaults before dividing the picture. Division rounds down: 7
// frames in 2 rows give 3 columns, so 6 frames are listed. A failure returns before the old frame
// list is touched.
bool ButtonAnimGeometry(ButtonAnim &a, uint32_t width, uint32_t height, int32_t border, std::string *error) {
  if (a.frameTicks == 0) a.frameTicks = 10;
  if (a.rows == 0) a.rows = 1;
  a.columns = a.rows > 0 && a.frames > 0 ? a.frames / a.rows : 0;
  // A border as wide as the picture leaves no frame (and must not wrap).
  if (border < 0 || uint64_t(border) * 2 >= width || uint64_t(border) * 2 >= height || a.columns <= 0 || a.rows <= 0) {
    *error = "CreateButtonAnim() Frame size calculation error\n";
    return false;
  }
  // The border surrounds the whole strip, not each frame: width 330, border 5 and 4 columns give
  // frames 80 wide, starting at x 5, 85, 165 and 245.
  a.frameWidth = int32_t((width - 2u * uint32_t(border)) / uint32_t(a.columns));
  a.frameHeight = int32_t((height - 2u * uint32_t(border)) / uint32_t(a.rows));
  if (a.frameWidth == 0 || a.frameHeight == 0) {
    *error = "CreateButtonAnim() Frame size calculation error\n";
    return false;
  }
  a.frameList.clear();
  for (int r = 0; r < a.rows; r++)
    for (int c = 0; c < a.columns; c++) {
      ra::Image im = a.master;
      im.x = a.frameWidth * c + border;
      im.y = a.frameHeight * r + border;
      im.w = a.frameWidth;
      im.h = a.frameHeight;
      a.frameList.push_back(im);
    }
  return true;
}

// The caller owns the result and releases it with DisposeButtonAnim. A FRAMES value of 0 makes
// creation fail, while 0 for ROWS or FRAMETICKS picks the default.
ButtonAnim *CreateButtonAnim(const std::string &strip) {
  uint32_t width, height;
  if (!ReadPngSize(strip, &width, &height)) {
    fprintf(stderr, "CreateButtonAnim() Failed to create master image from imagestrip file\n");
    return nullptr;
  }
  platform::ToolTypes tt;
  if (!tt.Load(strip)) {
    fprintf(stderr, "CreateButtonAnim() Failed to open icon for ImageStrip: %s\n", strip.c_str());
    return nullptr;
  }
  ButtonAnim *a = new ButtonAnim;
  a->master.file = strip;
  a->frames = int32_t(tt.Number("FRAMES", 0));
  a->rows = int32_t(tt.Number("ROWS", 0));
  a->startFrame = int32_t(tt.Number("STARTFRAME", 0));
  a->minFrame = int32_t(tt.Number("MINFRAME", 0));
  a->maxFrame = int32_t(tt.Number("MAXFRAME", 0));
  a->reverse = int32_t(tt.Number("REVERSE", 0));
  a->priority = int32_t(tt.Number("PRIORITY", 0));
  int32_t border = int32_t(tt.Number("BORDERSIZE", 0));
  a->frameTicks = int32_t(tt.Number("FRAMETICKS", 0));
  std::string error;
  if (!ButtonAnimGeometry(*a, width, height, border, &error)) {
    fputs(error.c_str(), stderr);
    delete a;
    return nullptr;
  }
  return a;
}

void DisposeButtonAnim(ButtonAnim *a) {
  if (!a) return;
  // The task works through this pointer, and destroying a std::thread that is still joinable ends
  // the program, so it must be stopped first.
  StopButtonAnim(a);
  delete a;
}

const ra::Image *GetButtonAnimFrame(const ButtonAnim *a, int index) {
  if (!a || index < 0 || index >= int(a->frameList.size())) return nullptr;
  // Points into the frame list, so it is valid only until the list is rebuilt or the animation
  // disposed.
  return &a->frameList[size_t(index)];
}

// Returns 1 for a known tag; otherwise 0, with *result left alone.
int GetButtonAnimAttr(uint32_t tag, const ButtonAnim *a, intptr_t *result) {
  if (!a || !result) return 0;
  switch (tag) {
    case BAA_Window: *result = reinterpret_cast<intptr_t>(a->window); break;
    case BAA_FrameWidth: *result = a->frameWidth; break;
    case BAA_FrameHeight: *result = a->frameHeight; break;
    case BAA_Frames: *result = a->frames; break;
    case BAA_FrameTicks: *result = a->frameTicks; break;
    case BAA_StartFrame: *result = a->startFrame; break;
    case BAA_Reverse: *result = a->reverse; break;
    case BAA_MinFrame: *result = a->minFrame; break;
    case BAA_MaxFrame: *result = a->maxFrame; break;
    case BAA_Animate: *result = a->animating; break;
    case BAA_Gadget: *result = reinterpret_cast<intptr_t>(a->gadget); break;
    case BAA_Priority: *result = a->priority; break;
    default: return 0;
  }
  return 1;
}

// Frame size and frame count cannot be set and return 0. A running task keeps the frame order and
// ticks it started with, so changes to those take effect at the next start.
int SetButtonAnimAttr(uint32_t tag, ButtonAnim *a, intptr_t value) {
  if (!a) return 0;
  switch (tag) {
    case BAA_Window: a->window = reinterpret_cast<ra::Window *>(value); return 1;
    case BAA_FrameTicks: a->frameTicks = int32_t(value); return 1;
    case BAA_StartFrame: a->startFrame = int32_t(value); return 1;
    case BAA_Reverse: a->reverse = int32_t(value); return 1;
    case BAA_MinFrame: a->minFrame = int32_t(value); return 1;
    case BAA_MaxFrame: a->maxFrame = int32_t(value); return 1;
    case BAA_Gadget: a->gadget = reinterpret_cast<ra::Gadget *>(value); return 1;
    case BAA_Priority: a->priority = int32_t(value); return 1;
    case BAA_Animate:
      if (value == 0) {
        StopButtonAnim(a);
        return 1;
      }
      if (a->animating) return 0;
      StartButtonAnim(a);
      // Keeps the caller's own nonzero value for BAA_Animate to read back. When the start was
      // refused, for example without a gadget, the value stays 0 although the call returns 1.
      if (a->task.joinable()) a->animating = a->animating ? int32_t(value) : 0;
      return 1;
    default: return 0;
  }
}

// Both bounds are inclusive, and a maximum of 0 or less means the last frame: 8 frames with
// minimum 2 and maximum 0 give 2 to 7, or 7 down to 2 in reverse.
std::vector<int> ButtonAnimPass(const ButtonAnim &a) {
  int last = std::min(int(a.frameList.size()), int(a.frames)) - 1;
  std::vector<int> pass;
  if (last < 0) return pass;
  int lo = std::max(0, std::min(int(a.minFrame), last));
  int hi = a.maxFrame <= 0 || a.maxFrame > last ? last : int(a.maxFrame);
  // Bounds from a user-edited icon: a min above the max shows the one frame,
  // so every pass waits and sees a stop request.
  if (lo > hi) lo = hi;
  if (a.reverse)
    for (int f = hi; f >= lo; f--) pass.push_back(f);
  else
    for (int f = lo; f <= hi; f++) pass.push_back(f);
  return pass;
}

namespace {
bool ManualClock = false;
uint64_t ManualTicks = 0;  // guarded by the animation's lock

// The clock in ticks since an arbitrary start.
uint64_t NowTicks() {
  if (ManualClock) return ManualTicks;
  using namespace std::chrono;
  // One tick is 20 ms, and StartButtonAnim multiplies by 20 to get back to a steady_clock time.
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 20);
}
}  // namespace

// Choose the clock before starting an animation: a running task has counted its due ticks on the
// other clock.
void UseManualButtonAnimClock(bool manual) { ManualClock = manual; }

// With 10 ticks per frame and a start at tick 0, advancing by 25 passes the due ticks 10 and 20,
// and the call returns once the task waits for tick 30. Without an animation only the clock moves.
void AdvanceButtonAnimClock(ButtonAnim *a, uint64_t ticks) {
  if (!a) {
    ManualTicks += ticks;
    return;
  }
  std::unique_lock<std::mutex> hold(a->lock);
  ManualTicks += ticks;
  a->wake.notify_all();
  // The task is done with this much time when it waits for a later tick or
  // has ended.
  a->wake.wait_for(hold, std::chrono::seconds(5),
                   [a] { return !a->animating || (a->waitingUntil > ManualTicks); });
}

void StartButtonAnim(ButtonAnim *a) {
  if (!a) return;
  if (!a->gadget) {
    fprintf(stderr, "ButtonAnimTask() - No button gadget pointer found\n");
    return;
  }
  if (!a->window) {
    fprintf(stderr, "ButtonAnimTask() - No window pointer found\n");
    return;
  }
  // Assigning to a std::thread that is still joinable would end the program.
  if (a->task.joinable()) return;
  a->stop = false;
  if (a->startFrame < a->minFrame) a->startFrame = a->minFrame;
  std::vector<int> pass = ButtonAnimPass(*a);
  if (pass.empty()) return;
  a->startFrame = a->minFrame;
  // The task keeps its own copies: the owner may change the fields meanwhile.
  uint64_t ticks = a->frameTicks > 0 ? uint64_t(a->frameTicks) : 10;
  // Set before the task runs, so the owner can draw the first frame at once and the task does not
  // report it as a change.
  a->shownFrame = pass[0];
  uint64_t due;
  {
    std::lock_guard<std::mutex> hold(a->lock);
    due = NowTicks();
    // Clears the tick left by an earlier run, so AdvanceButtonAnimClock cannot take it for a
    // finished wait.
    a->waitingUntil = 0;
  }
  // Must precede the thread, which sets this back to 0 when it ends.
  a->animating = 1;
  a->task = std::thread([a, pass, ticks, due]() mutable {
    std::unique_lock<std::mutex> hold(a->lock);
    while (!a->stop) {
      for (int f : pass) {
        const bool next = a->shownFrame != f;
        a->shownFrame = f;
        // Runs with the lock held, so the callback must not call StopButtonAnim or
        // AdvanceButtonAnimClock. A pass of one frame never triggers it.
        if (next && a->onFrame) a->onFrame();
        // Each frame is due a fixed time after the one before, counted from
        // the start, so slow drawing does not stretch the animation.
        due += ticks;
        a->waitingUntil = due;
        a->wake.notify_all();
        if (ManualClock) {
          a->wake.wait(hold, [a, due] { return a->stop || ManualTicks >= due; });
        } else {
          auto deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(due * 20));
          // A deadline already past returns at once, which lets a late task catch up.
          a->wake.wait_until(hold, deadline, [a] { return bool(a->stop); });
        }
        a->waitingUntil = 0;
        if (a->stop) break;
      }
    }
    a->animating = 0;
    a->wake.notify_all();
  });
}

void StopButtonAnim(ButtonAnim *a) {
  if (!a || !a->task.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(a->lock);
    a->stop = true;
    a->wake.notify_all();
  }
  // Joined after the lock is released, because the task must take the lock again to leave its
  // wait.
  a->task.join();
  a->animating = 0;
}

void ApplyButtonAnimFrame(ButtonAnim *a) {
  if (!a || !a->gadget) return;
  // Before the first start this is -1, and the gadget keeps its image.
  int f = a->shownFrame;
  if (f >= 0 && f < int(a->frameList.size())) a->gadget->image = a->frameList[size_t(f)];
}
