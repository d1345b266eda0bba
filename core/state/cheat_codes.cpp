// Cheat code texts: Pro Action Replay, Game Genie, Gold Finger and the raw
// address=value forms, decoded into CheatCode records and written back.
#include <cstdio>
#include <cstring>

#include "state/cheat.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool AllHex(const char *text, size_t from, size_t to) {
  for (size_t i = from; i < to; i++)
    if (HexDigit(text[i]) < 0) return false;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The characters of the Game Genie alphabet by the value they stand for.
const char kGenieLetters[] = "DF4709156BC8A23E";

// One "%x" item: blanks, an optional 0x prefix, hex digits; false when no
// digit follows. Digits past 32 bits shift the high ones out.
bool ScanHex(const char *&p, uint32_t &out) {
  while (IsSpace(*p)) p++;
  const char *q = p;
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && HexDigit(q[2]) >= 0) q += 2;
  if (HexDigit(*q) < 0) return false;
  uint32_t v = 0;
  for (; HexDigit(*q) >= 0; q++) v = (v << 4) | uint32_t(HexDigit(*q));
  p = q;
  out = v;
  return true;
}

// Scans "%x s %x [t %x]" where s and t are separator characters with any
// blanks around them; returns the number of items scanned.
int ScanRaw(const char *text, char sep1, char sep2, uint32_t items[3]) {
  const char *p = text;
  const char seps[2] = {sep1, sep2};
  int n = 0;
  for (;;) {
    if (!ScanHex(p, items[n])) return n;
    if (++n == 3 || (n == 2 && !sep2)) return n;
    while (IsSpace(*p)) p++;
    if (*p != seps[n - 1]) return n;
    p++;
  }
}

void AppendCode(std::string &out, const CheatCode &c) {
  char buf[16];
  if (c.Conditional)
    snprintf(buf, sizeof buf, "%06x=%02x?%02x", unsigned(c.Address & 0xFFFFFF), c.Compare, c.Value);
  else
    snprintf(buf, sizeof buf, "%06x=%02x", unsigned(c.Address & 0xFFFFFF), c.Value);
  out += buf;
}

}  // namespace

const char *QvlDecodeProActionReplay(const char *text, uint32_t &address, uint8_t &value) {
  if (!text || strlen(text) != 8 || !AllHex(text, 0, 8))
    return "Invalid Pro Action Replay code - should be 8 hex digits in length.";
  uint32_t v = 0;
  for (int i = 0; i < 8; i++) v = (v << 4) | uint32_t(HexDigit(text[i]));
  address = v >> 8;
  value = uint8_t(v);
  return nullptr;
}

std::string QvlEncodeProActionReplay(uint32_t address, uint8_t value) {
  char buf[12];
  snprintf(buf, sizeof buf, "%06X%02X", unsigned(address & 0xFFFFFF), value);
  return buf;
}

// The address bit groups of a Game Genie code: {address shift, g shift, width}.
static const uint8_t kGenieBits[7][3] = {{20, 10, 4}, {16, 2, 4}, {12, 20, 4}, {10, 0, 2},
                                         {8, 14, 2},  {4, 16, 4}, {0, 6, 4}};

const char *QvlDecodeGameGenie(const char *text, uint32_t &address, uint8_t &value) {
  static const char *const kMessage = "Invalid Game Genie(tm) code - should be 'xxxx-xxxx'.";
  if (!text || strlen(text) != 9 || text[4] != '-' || !AllHex(text, 0, 4) || !AllHex(text, 5, 9)) return kMessage;
  uint32_t t = 0;
  for (int i = 0; i < 9; i++) {
    if (i == 4) continue;
    char c = text[i];
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    t = (t << 4) | uint32_t(strchr(kGenieLetters, c) - kGenieLetters);
  }
  value = uint8_t(t >> 24);
  const uint32_t g = t & 0xFFFFFF;
  uint32_t a = 0;
  for (const auto &b : kGenieBits) a |= ((g >> b[1]) & ((1u << b[2]) - 1)) << b[0];
  address = a;
  return nullptr;
}

std::string QvlEncodeGameGenie(uint32_t address, uint8_t value) {
  uint32_t g = 0;
  for (const auto &b : kGenieBits) g |= ((address >> b[0]) & ((1u << b[2]) - 1)) << b[1];
  const uint32_t t = uint32_t(value) << 24 | g;
  std::string out;
  for (int i = 7; i >= 0; i--) {
    out += kGenieLetters[(t >> (4 * i)) & 15];
    if (i == 4) out += '-';
  }
  return out;
}

const char *QvlDecodeGoldFinger(const char *text, uint32_t &address, bool &sram, uint8_t &count, uint8_t bytes[3]) {
  if (!text || strlen(text) != 14) return "Invalid Gold Finger code - should be 14 hex digits in length.";
  char part[6];
  memcpy(part, text, 5);
  part[5] = 0;
  const char *p = part;
  uint32_t a = 0;
  if (!ScanHex(p, a)) return "Invalid Gold Finger code.";
  address = (a & 0x7FFF) | 0x8000 | ((a << 1) & 0xFF0000);
  count = 0;
  for (int i = 0; i < 3; i++) {
    char pair[3] = {text[5 + 2 * i], text[6 + 2 * i], 0};
    const char *q = pair;
    uint32_t v = 0;
    if (!ScanHex(q, v)) break;
    bytes[count++] = uint8_t(v);
  }
  sram = text[13] == '1';
  return nullptr;
}

CheatCode QvlParseCheatCode(const char *text) {
  CheatCode c{};
  if (!text) return c;
  uint32_t address = 0;
  uint8_t value = 0;
  uint32_t items[3] = {0, 0, 0};
  if (!QvlDecodeGameGenie(text, address, value) || !QvlDecodeProActionReplay(text, address, value)) {
    c.Address = address;
    c.Value = value;
  } else if (ScanRaw(text, '=', '?', items) == 3 || ScanRaw(text, '/', '/', items) == 3) {
    c.Address = items[0];
    c.Compare = uint8_t(items[1]);
    c.Value = uint8_t(items[2]);
    c.Conditional = true;
  } else if (ScanRaw(text, '=', 0, items) == 2 || ScanRaw(text, '/', 0, items) == 2) {
    c.Address = items[0];
    c.Value = uint8_t(items[1]);
  }
  // Only 24 bits select memory; keeping more would make the written text
  // (six digits) name another address than the code in force.
  c.Address &= 0xFFFFFF;
  if (c.Address == 0) c = CheatCode{};
  return c;
}

CheatGroup QvlBuildCheatGroup(const char *name, const char *codes) {
  CheatGroup g;
  g.Name = name ? name : "";
  const std::string text = codes ? codes : "";
  size_t at = 0;
  while (at < text.size()) {
    size_t plus = text.find('+', at);
    if (plus == std::string::npos) plus = text.size();
    if (plus == at) break;  // an empty segment ends the string
    size_t start = at;
    while (start < plus && IsSpace(text[start])) start++;
    size_t end = start;
    while (end < plus && !IsSpace(text[end])) end++;
    const CheatCode c = QvlParseCheatCode(text.substr(start, end - start).c_str());
    if (c.Address) g.Codes.push_back(c);
    at = plus + 1;
  }
  return g;
}

std::string QvlCheatGroupText(const CheatGroup &group) {
  std::string out;
  for (size_t i = 0; i < group.Codes.size(); i++) {
    if (i) out += " + ";
    AppendCode(out, group.Codes[i]);
  }
  return out;
}

std::string QvlCheatCodeText(const CheatCode &code) {
  std::string out;
  AppendCode(out, code);
  return out;
}

std::string QvlNormalizeCheatText(const char *codes) { return QvlCheatGroupText(QvlBuildCheatGroup("temp", codes)); }
