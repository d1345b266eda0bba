// The configuration file "quorvel.conf" as the emulator reads it: its
// settings, the controller, crosshair and network specifications it carries,
// and the key and joystick bindings of its controls section, mapped as at
// start-up. Whatever the file holds, the bounded settings stay inside their
// bounds and nothing reads or writes out of place.
#include <cstring>
#include <string>

#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "fuzz_files.h"
#include "input/host_input.h"
#include "input/mapping.h"
#include "qvl_frontend.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietStdout quiet;
  static const std::string path = fuzz::ScratchPath("test.conf");
  fuzz::WriteBytes(path, data, size);
  QvlSetSettingsDefaults();
  char arg0[] = "quorvel", arg1[] = "-nostdconf", arg2[] = "-conf";
  std::string file = path;
  char *argv[] = {arg0, arg1, arg2, &file[0], nullptr};
  QvlReadConfiguration(argv, 4);
  QvlSetDefaultControls();
  QvlMapControls();

  const SEmulatorSettings &s = EmulatorSettings;
  FUZZ_CHECK(s.SoundRate >= 8192 && s.SoundRate <= 192000);
  FUZZ_CHECK(s.SoundInterpolationMethod >= 1 && s.SoundInterpolationMethod <= 4);
  FUZZ_CHECK(s.TurboFrameSkip >= 1 && s.TurboFrameSkip <= 200);
  FUZZ_CHECK(s.MaxSpriteTilesPerLine >= 1 && s.MaxSpriteTilesPerLine <= 128);
  FUZZ_CHECK(s.SuperFXClockMultiplier >= 10 && s.SuperFXClockMultiplier <= 1000);
  FUZZ_CHECK(memchr(s.NetPlayServerName, 0, sizeof s.NetPlayServerName) != nullptr);
  QvlUnmapAllControls();
  return 0;
}
