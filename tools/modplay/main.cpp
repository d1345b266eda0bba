// ombril-modplay FILE.mod [--render OUT.wav] [--seconds S]
//
// Plays a ProTracker module through Ombril's module engine until it ends (or
// for S seconds), or renders it offline into a 16-bit stereo WAV file.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ombril_mod.h"

namespace {
int Usage() {
  fprintf(stderr, "usage: ombril-modplay FILE.mod [--render OUT.wav] [--seconds S]\n");
  return 2;
}

void Put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t> &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Writes through a temporary file, renamed once it is complete.
bool WriteWav(const std::string &path, const std::vector<int16_t> &samples, uint32_t rate) {
  std::vector<uint8_t> out;
  const uint32_t bytes = uint32_t(samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(out, 36 + bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, 2);
  Put32(out, rate);
  Put32(out, rate * 4);
  Put16(out, 4);
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, bytes);
  for (int16_t s : samples) Put16(out, uint16_t(s));
  const std::string tmp = path + ".tmp";
  FILE *f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  if (fclose(f) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
    remove(tmp.c_str());
    return false;
  }
  return true;
}
// The order positions a song has played: a render without a time limit
// stops when the song jumps (or breaks, or runs on) into one of them again.
struct SongWalk {
  const ModModule *mod;
  bool played[128] = {};
  explicit SongWalk(const ModModule *m) : mod(m) { played[m->orderPos & 127] = true; }

  // After the row at (position, row) was played: true when it took the song
  // into a position it has played before.
  bool Repeats(uint8_t position, int16_t row) {
    if (!mod->playing) return false;  // the song's own end
    bool jumped = mod->orderPos != position;
    if (!jumped && row >= 0 && row < 64) {
      // A jump to its own position leaves the position as it was.
      const ModCell *cells = mod->patterns[mod->orders[position]] + row * 4;
      for (int ch = 0; ch < 4; ++ch) jumped |= cells[ch].effect == 11 || cells[ch].effect == 13;
    }
    if (!jumped) return false;
    if (played[mod->orderPos & 127]) return true;
    played[mod->orderPos & 127] = true;
    return false;
  }
};
}  // namespace

int main(int argc, char **argv) {
  const char *file = nullptr, *render = nullptr;
  double seconds = 0.0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--render") == 0 && i + 1 < argc) {
      render = argv[++i];
    } else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char *end = nullptr;
      seconds = strtod(argv[++i], &end);
      if (!end || *end || !(seconds > 0.0) || seconds > 3600.0) return Usage();
    } else if (argv[i][0] == '-' || file) {
      return Usage();
    } else {
      file = argv[i];
    }
  }
  if (!file) return Usage();

  esAHIOffline = render != nullptr;
  esPlayModule(file);  // a module it cannot load ends the program with code 1
  const ModModule *mod = esEngineModule();
  printf("%s: \"%.20s\", %u positions, %u patterns\n", file, mod->name, unsigned(mod->songLength),
         unsigned(mod->patternCount));
  // Without a time limit a render ends where the song starts over, and
  // anything else that never ends stops after an hour.
  const double limit = seconds > 0.0 ? seconds : 3600.0;
  if (render) {
    const uint32_t rate = 44100, chunk = 882;
    std::vector<int16_t> samples;
    const uint64_t total = uint64_t(limit * rate);
    uint64_t done = 0;
    SongWalk walk(mod);
    while (done < total && (seconds > 0.0 || !esModuleEnded())) {
      // One chunk is one player tick: the row a tick plays is known before.
      const bool rowTick = uint8_t(esModTick + 1) >= mod->speed && !mod->patternDelay;
      const uint8_t position = mod->orderPos;
      const int16_t row = mod->row;
      const uint32_t n = uint32_t(std::min<uint64_t>(chunk, total - done));
      const size_t at = samples.size();
      samples.resize(at + size_t(n) * 2);
      esAHIRender(samples.data() + at, n);
      done += n;
      if (seconds == 0.0 && rowTick && walk.Repeats(position, row)) break;
    }
    FreeMemoryEGL("MODULE");
    if (!WriteWav(render, samples, rate)) {
      fprintf(stderr, "ombril-modplay: cannot write %s\n", render);
      return 1;
    }
    printf("rendered %.2f s to %s\n", double(done) / rate, render);
    return 0;
  }
  const bool ended = esWaitModuleEnd(uint32_t(limit * 1000.0));
  FreeMemoryEGL("MODULE");
  printf("%s\n", ended ? "module ended" : "time limit reached");
  return 0;
}
