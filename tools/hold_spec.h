// The --hold option of the test tools: PAD:BUTTONS:FIRST-LAST, buttons
// joined with '+', frames counted from 1.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/ports.h"

namespace qvltest {

// Turns one hold text into a pad number, a button mask and an inclusive frame range; ParseHold
// splits the text and leaves both frame numbers to ParseFrameNumber.
struct HeldButtons {
  int pad = 0;  // 1 to 8
  uint16_t mask = 0;
  long first = 0, last = 0;
};

inline bool ParseFrameNumber(const std::string &text, long &out) {
  char *end = nullptr;
  errno = 0;
  const long v = strtol(text.c_str(), &end, 10);
  // The end pointer must reach the terminator, so "12x" fails; out is written only on success.
  if (errno || !end || *end || text.empty() || v < 0) return false;
  out = v;
  return true;
}

// On false, h may already be partly filled. "2:A+Start:10-20" gives pad 2, PadA | PadStart, frames
// 10 to 20.
inline bool ParseHold(const char *text, HeldButtons &h) {
  static const struct {
    const char *name;
    uint16_t bit;
  } kButtons[] = {{"A", PadA},         {"B", PadB},          {"X", PadX},        {"Y", PadY},
                  {"L", PadL},         {"R", PadR},          {"Start", PadStart}, {"Select", PadSelect},
                  {"Up", PadUp},       {"Down", PadDown},    {"Left", PadLeft},   {"Right", PadRight}};
  const std::string s = text;
  // Without a first colon the second search starts at npos and fails too, instead of wrapping to
  // 0.
  const size_t c1 = s.find(':'), c2 = s.find(':', c1 == std::string::npos ? c1 : c1 + 1);
  if (c1 != 1 || c2 == std::string::npos || s[0] < '1' || s[0] > '8') return false;
  h.pad = s[0] - '0';
  h.mask = 0;
  const std::string buttons = s.substr(c1 + 1, c2 - c1 - 1), frames = s.substr(c2 + 1);
  size_t at = 0;
  // With <=, the empty name after a trailing '+' or in an empty list is still looked up and
  // rejected.
  while (at <= buttons.size()) {
    const size_t plus = buttons.find('+', at);
    const std::string name = buttons.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
    bool known = false;
    for (const auto &b : kButtons)
      if (name == b.name) h.mask |= b.bit, known = true;
    if (!known) return false;
    if (plus == std::string::npos) break;
    at = plus + 1;
  }
  const size_t dash = frames.find('-');
  if (dash == std::string::npos || !ParseFrameNumber(frames.substr(0, dash), h.first) ||
      !ParseFrameNumber(frames.substr(dash + 1), h.last))
    return false;
  return h.first >= 1 && h.last >= h.first;
}

}  // namespace qvltest
