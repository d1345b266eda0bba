// WAV playback through SDL's queued audio.
#include "sound_fx.h"

#include "paths.h"

#include <SDL.h>
#include <csignal>

namespace platform {

static volatile sig_atomic_t BreakRequested = 0;
static void OnBreak(int) { BreakRequested = 1; }

bool PlayWavAndWait(const std::string &file) {
  std::string path = FindPath(file);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec spec;
  Uint8 *data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
  if (dev != 0) {
    BreakRequested = 0;
    void (*old)(int) = signal(SIGINT, OnBreak);
    SDL_QueueAudio(dev, data, length);
    SDL_PauseAudioDevice(dev, 0);
    // The wait is bounded by the sample's own length, so a device that never
    // drains its queue cannot hang the window.
    unsigned frameBytes = (SDL_AUDIO_BITSIZE(spec.format) / 8) * (spec.channels ? spec.channels : 1);
    Uint64 ms = spec.freq > 0 && frameBytes ? Uint64(length) / frameBytes * 1000 / unsigned(spec.freq) : 0;
    Uint64 deadline = SDL_GetTicks64() + ms + 250;
    while (SDL_GetQueuedAudioSize(dev) > 0 && SDL_GetTicks64() < deadline && !BreakRequested) SDL_Delay(5);
    signal(SIGINT, old);
    SDL_CloseAudioDevice(dev);
  }
  SDL_FreeWAV(data);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return dev != 0;
}

}  // namespace platform
