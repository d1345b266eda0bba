// What the stand-ins were asked, so that tests can watch their callers.
#pragma once
#include <cstdint>

struct SStubLog {
  uint32_t Presents;       // QvlPresentFrame calls
  uint32_t FieldHooks;     // QvlInterlaceFieldHook calls
  uint32_t AutoSaves;      // QvlAutoSaveSram calls
  uint32_t Screenshots;    // QvlSaveScreenshot calls
  uint32_t LastWidth, LastHeight;  // of the last present
  bool FailAutoSave;       // QvlAutoSaveSram reports failure
};
extern SStubLog StubLog;
