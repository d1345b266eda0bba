// Test tool for sound that a program played or wrote:
//   qvl-tone track OUT.pcm HZ FRAMES   writes an MSU-1 track (44100 Hz stereo
//                                      sine, looping from its start)
//   qvl-tone measure FILE RATE         prints "level L pitch P Hz" of 16-bit
//                                      stereo sound (raw, or a WAV by name)
//   qvl-tone analyse FILE RATE         prints "gaps G clicks C pitch P Hz"
//                                      of a single tone played that way
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static int Track(const char *path, double hz, long frames) {
  FILE *f = fopen(path, "wb");
  if (!f) return 1;
  const uint8_t header[8] = {'M', 'S', 'U', '1', 0, 0, 0, 0};
  fwrite(header, 1, 8, f);
  for (long i = 0; i < frames; i++) {
    const int16_t v = int16_t(12000.0 * std::sin(2.0 * M_PI * hz * double(i) / 44100.0));
    const uint8_t b[4] = {uint8_t(v), uint8_t(uint16_t(v) >> 8), uint8_t(v), uint8_t(uint16_t(v) >> 8)};
    fwrite(b, 1, 4, f);
  }
  return fclose(f) == 0 ? 0 : 1;
}

static int Measure(const char *path, double rate) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "cannot open %s\n", path);
    return 1;
  }
  const size_t n = strlen(path);
  if (n > 4 && !strcmp(path + n - 4, ".wav")) fseek(f, 44, SEEK_SET);
  std::vector<int16_t> left;
  uint8_t b[4];
  while (fread(b, 1, 4, f) == 4) left.push_back(int16_t(uint16_t(b[0] | b[1] << 8)));
  fclose(f);
  // The device plays silence while it waits for sound (at the start, and
  // when a busy machine leaves the program behind): the measure runs over
  // the sound alone, leaving out every run of 16 or more zero samples.
  double sum = 0;
  size_t crossings = 0, count = 0;
  bool joined = false;  // the sample before belongs to the same stretch
  for (size_t i = 0; i < left.size();) {
    size_t zeros = 0;
    while (i + zeros < left.size() && left[i + zeros] == 0) zeros++;
    if (zeros >= 16) {
      i += zeros;
      joined = false;
      continue;
    }
    const size_t end = i + (zeros ? zeros : 1);
    for (; i < end; i++) {
      sum += double(left[i]) * left[i];
      if (joined) crossings += (left[i] >= 0) != (left[i - 1] >= 0);
      joined = true;
      count++;
    }
  }
  const double level = count ? std::sqrt(sum / double(count)) : 0;
  const double pitch = count > 1 ? double(crossings) / 2.0 * rate / double(count - 1) : 0;
  printf("level %.0f pitch %.1f Hz\n", level, pitch);
  return 0;
}

// The left channel of 16-bit stereo sound, raw or a WAV by name.
static bool ReadLeft(const char *path, std::vector<int16_t> &left) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "cannot open %s\n", path);
    return false;
  }
  const size_t n = strlen(path);
  if (n > 4 && !strcmp(path + n - 4, ".wav")) fseek(f, 44, SEEK_SET);
  uint8_t b[4];
  while (fread(b, 1, 4, f) == 4) left.push_back(int16_t(uint16_t(b[0] | b[1] << 8)));
  fclose(f);
  return true;
}

// Sound of one steady tone, between its first and its last sound: a gap is
// a run of 16 or more zero samples (the device got silence); a click is a
// sample that the two before it do not predict as a sine would (a sine
// obeys x[i] = 2 cos(w) x[i-1] - x[i-2]), counted once per 16 samples. The
// pitch counts zero crossings over the sound alone.
static int Analyse(const char *path, double rate) {
  std::vector<int16_t> x;
  if (!ReadLeft(path, x)) return 1;
  size_t first = 0, last = x.size();
  while (first < x.size() && x[first] == 0) first++;
  while (last > first && x[last - 1] == 0) last--;
  std::vector<bool> gap(x.size(), false);
  size_t gaps = 0;
  for (size_t i = first; i < last;) {
    size_t z = 0;
    while (i + z < last && x[i + z] == 0) z++;
    if (z >= 16) {
      gaps++;
      for (size_t k = i; k < i + z; k++) gap[k] = true;
      i += z;
    } else {
      i += z ? z : 1;
    }
  }
  size_t crossings = 0, count = 0;
  for (size_t i = first + 1; i < last; i++) {
    if (gap[i] || gap[i - 1]) continue;
    crossings += (x[i] >= 0) != (x[i - 1] >= 0);
    count++;
  }
  const double pitch = count ? double(crossings) / 2.0 * rate / double(count) : 0;
  const double c2 = 2.0 * std::cos(2.0 * M_PI * pitch / rate);
  // The track's own start (a sine cut in at its zero) is no click.
  size_t clicks = 0, lastClick = 0;
  for (size_t i = first + 16; i < last; i++) {
    if (gap[i] || gap[i - 1] || gap[i - 2]) continue;
    const double r = double(x[i]) - c2 * x[i - 1] + x[i - 2];
    if (std::fabs(r) > 64 && (clicks == 0 || i - lastClick >= 16)) {
      clicks++;
      lastClick = i;
    }
  }
  printf("gaps %zu clicks %zu pitch %.1f Hz\n", gaps, clicks, pitch);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 5 && !strcmp(argv[1], "track")) return Track(argv[2], atof(argv[3]), atol(argv[4]));
  if (argc == 4 && !strcmp(argv[1], "measure")) return Measure(argv[2], atof(argv[3]));
  if (argc == 4 && !strcmp(argv[1], "analyse")) return Analyse(argv[2], atof(argv[3]));
  fprintf(stderr, "usage: qvl-tone track OUT.pcm HZ FRAMES | measure FILE RATE | analyse FILE RATE\n");
  return 2;
}
