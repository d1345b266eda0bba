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

// RMS over the samples after the first non-silent one (the start of the
// capture is the device waiting for the first sound).
static double Level(const std::vector<int16_t> &s, size_t &loud) {
  size_t first = 0;
  while (first < s.size() && s[first] == 0) first++;
  double sum = 0;
  loud = 0;
  for (size_t i = first; i < s.size(); i++) {
    sum += double(s[i]) * s[i];
    loud += std::abs(s[i]) > 1000;
  }
  return s.size() > first ? std::sqrt(sum / double(s.size() - first)) : 0;
}

// Sign changes of the left channel per sample, past the leading silence:
// the pitch, which resampling keeps.
static double CrossingRate(const std::vector<int16_t> &s) {
  size_t first = 0;
  while (first < s.size() && s[first] == 0) first++;
  first &= ~size_t(1);
  size_t crossings = 0, n = 0;
  for (size_t i = first + 2; i < s.size(); i += 2, n++)
    crossings += (s[i] >= 0) != (s[i - 2] >= 0);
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
