// Builds ProTracker "M.K." module images in memory for the tests: samples,
// orders and cells are set field by field, the bytes laid out big-endian.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Tests fill the fields, reach cells through At, and let Bytes lay out name, sample headers,
// orders, tag, patterns and sample data; Write saves the same image. Values are not validated, so
// loops past the end or a false song length can be produced on purpose. Sample data needs an even
// byte count, as the headers count words.
struct ModBuilder {
  struct Sample {
    std::vector<int8_t> data;
    uint8_t finetune = 0, volume = 64;
    uint32_t loopStart = 0, loopLength = 2;  // bytes
  };
  struct Cell {
    uint8_t sample = 0;
    uint16_t period = 0;
    uint8_t effect = 0, param = 0;
  };
  std::string name = "test module";
  Sample samples[31];
  std::vector<uint8_t> orders{0};
  int patterns = 1;
  std::vector<Cell> cells = std::vector<Cell>(64 * 4);  // pattern-major, 64 rows x 4 channels
  int songLengthOverride = -1;

  // Grows the cell list on demand, so a returned reference holds only until a later call grows it
  // again. Pattern 5, row 3, channel 2 is cell 1280 + 12 + 2 = 1294.
  Cell &At(int pattern, int row, int channel) {
    if (size_t((pattern + 1) * 256) > cells.size()) cells.resize(size_t((pattern + 1) * 256));
    if (pattern + 1 > patterns) patterns = pattern + 1;
    return cells[size_t(pattern * 256 + row * 4 + channel)];
  }

  // A square wave of the given cycle length in bytes.
  static std::vector<int8_t> Square(size_t length, size_t cycle) {
    std::vector<int8_t> d(length);
    for (size_t i = 0; i < length; ++i) d[i] = (i % cycle) < cycle / 2 ? 100 : -100;
    return d;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(20, 0);
    memcpy(out.data(), name.data(), name.size() < 20 ? name.size() : 20);
    auto word = [&out](uint32_t v) {
      out.push_back(uint8_t(v >> 8));
      out.push_back(uint8_t(v));
    };
    for (const Sample &s : samples) {
      out.insert(out.end(), 22, 0);
      word(uint32_t(s.data.size() / 2));
      out.push_back(s.finetune);
      out.push_back(s.volume);
      word(s.loopStart / 2);
      word(s.loopLength / 2);
    }
    out.push_back(uint8_t(songLengthOverride >= 0 ? songLengthOverride : int(orders.size())));
    out.push_back(127);
    for (int i = 0; i < 128; ++i) out.push_back(i < int(orders.size()) ? orders[size_t(i)] : 0);
    out.insert(out.end(), {'M', '.', 'K', '.'});
    // The highest order decides how many patterns are written, not the patterns field: orders 0,
    // 5, 2 give six, with unset cells empty.
    int highest = 0;
    for (uint8_t o : orders) highest = o > highest ? o : highest;
    for (int p = 0; p <= highest; ++p) {
      for (int i = 0; i < 256; ++i) {
        const size_t at = size_t(p * 256 + i);
        const Cell c = at < cells.size() ? cells[at] : Cell{};
        // Sample 17, period 429, effect 0xC and parameter 0x20 pack into 11 AD 1C 20.
        out.push_back(uint8_t((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
        out.push_back(uint8_t(c.period));
        out.push_back(uint8_t(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(c.param);
      }
    }
    for (const Sample &s : samples) out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
  }

  bool Write(const std::string &path) const {
    const std::vector<uint8_t> b = Bytes();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first so the file is closed even after a short write.
    return fclose(f) == 0 && ok;
  }
};
