// Compares the sound a program played (raw 16-bit stereo from SDL's disk
// driver) with a WAV from the headless runner: the capture must not be
// silent, and its level must match within what resampling changes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

static std::vector<int16_t> ReadSamples(const char *path, long skip) {
  std::vector<int16_t> s;
  FILE *f = fopen(path, "rb");
  if (!f) return s;
  fseek(f, skip, SEEK_SET);
  uint8_t b[2];
  while (fread(b, 1, 2, f) == 2) s.push_back(int16_t(uint16_t(b[0] | b[1] << 8)));
  fclose(f);
  return s;
}

// The device plays silence while it waits for sound (at the start, and when
// a busy machine leaves the program behind): both measures run over the
// sound alone, leaving out every run of 16 or more silent frames. Calls
// f(frame index, joined to the frame before) for each frame kept.
template <class F>
static void SoundFrames(const std::vector<int16_t> &s, F f) {
  const size_t frames = s.size() / 2;
  bool joined = false;
  for (size_t i = 0; i < frames;) {
    size_t quiet = 0;
    while (i + quiet < frames && s[2 * (i + quiet)] == 0 && s[2 * (i + quiet) + 1] == 0) quiet++;
    if (quiet >= 16) {
      i += quiet;
      joined = false;
      continue;
    }
    const size_t end = i + (quiet ? quiet : 1);
    for (; i < end; i++) {
      f(i, joined);
      joined = true;
    }
  }
}

// RMS of the sound, and how many of its samples are loud.
static double Level(const std::vector<int16_t> &s, size_t &loud) {
  double sum = 0;
  size_t n = 0;
  loud = 0;
  SoundFrames(s, [&](size_t i, bool) {
    for (size_t k = 2 * i; k < 2 * i + 2; k++) {
      sum += double(s[k]) * s[k];
      loud += std::abs(s[k]) > 1000;
      n++;
    }
  });
  return n ? std::sqrt(sum / double(n)) : 0;
}

// Sign changes of the left channel per frame of sound: the pitch, which
// resampling keeps.
static double CrossingRate(const std::vector<int16_t> &s) {
  size_t crossings = 0, n = 0;
  SoundFrames(s, [&](size_t i, bool joined) {
    if (!joined) return;
    crossings += (s[2 * i] >= 0) != (s[2 * i - 2] >= 0);
    n++;
  });
  return n ? double(crossings) / double(n) : 0;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sound_compare CAPTURE.raw HEADLESS.wav\n");
    return 2;
  }
  std::vector<int16_t> cap = ReadSamples(argv[1], 0), ref = ReadSamples(argv[2], 44);
  size_t capLoud, refLoud;
  double a = Level(cap, capLoud), b = Level(ref, refLoud);
  printf("capture: %zu samples, level %.0f; headless: %zu samples, level %.0f\n", cap.size(), a, ref.size(), b);
  if (capLoud < 4800) {
    fprintf(stderr, "the capture is silent\n");
    return 1;
  }
  if (b <= 0 || a / b < 0.7 || a / b > 1.4) {
    fprintf(stderr, "levels differ beyond resampling\n");
    return 1;
  }
  double ca = CrossingRate(cap), cb = CrossingRate(ref);
  printf("crossings per frame: capture %.4f, headless %.4f\n", ca, cb);
  if (cb <= 0 || ca / cb < 0.95 || ca / cb > 1.05) {
    fprintf(stderr, "the pitch differs\n");
    return 1;
  }
  return 0;
}
