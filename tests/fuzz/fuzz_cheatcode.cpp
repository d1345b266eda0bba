// The cheat code parsers on arbitrary text: a valid code has a 24-bit
// address other than 0 and reads back the same from its written text; code
// strings normalize to a text that normalizes to itself; the Game Genie and
// Pro Action Replay forms of a decoded code decode to it again.
#include <string>

#include "fuzz_common.h"
#include "state/cheat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *t = text.c_str();

  const CheatCode c = QvlParseCheatCode(t);
  if (c.Address) {
    FUZZ_CHECK(c.Address <= 0xFFFFFF);
    const CheatCode back = QvlParseCheatCode(QvlCheatCodeText(c).c_str());
    FUZZ_CHECK(back.Address == c.Address && back.Value == c.Value && back.Conditional == c.Conditional);
    FUZZ_CHECK(!c.Conditional || back.Compare == c.Compare);
  } else {
    FUZZ_CHECK(c.Value == 0 && !c.Conditional);
  }

  const CheatGroup g = QvlBuildCheatGroup("fuzz", t);
  for (const CheatCode &code : g.Codes) FUZZ_CHECK(code.Address && code.Address <= 0xFFFFFF);
  const std::string normal = QvlCheatGroupText(g);
  FUZZ_CHECK(normal.empty() == g.Codes.empty());
  FUZZ_CHECK(QvlNormalizeCheatText(normal.c_str()) == normal);

  uint32_t address = 0;
  uint8_t value = 0;
  if (!QvlDecodeGameGenie(t, address, value)) {
    uint32_t a2 = 0;
    uint8_t v2 = 0;
    FUZZ_CHECK(!QvlDecodeGameGenie(QvlEncodeGameGenie(address, value).c_str(), a2, v2));
    FUZZ_CHECK(a2 == address && v2 == value);
  }
  if (!QvlDecodeProActionReplay(t, address, value)) {
    uint32_t a2 = 0;
    uint8_t v2 = 0;
    FUZZ_CHECK(!QvlDecodeProActionReplay(QvlEncodeProActionReplay(address, value).c_str(), a2, v2));
    FUZZ_CHECK(a2 == address && v2 == value);
  }
  bool sram = false;
  uint8_t count = 0, bytes[3];
  if (!QvlDecodeGoldFinger(t, address, sram, count, bytes)) FUZZ_CHECK(count <= 3 && (address & 0x8000));
  return 0;
}
