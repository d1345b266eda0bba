// Cheat code texts: each format against codes worked by hand, the round
// trips, the refusals with their messages, and code strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state/cheat.h"

namespace {

struct Worked {
  const char *text;
  uint32_t address;
  uint8_t value;
  bool conditional;
  uint8_t compare;
  const char *written;  // what the cheat file gets
};

TEST(CheatCodes, HandWorkedCodesOfEveryForm) {
  const Worked table[] = {
      // Pro Action Replay: six address digits, two value digits.
      {"7E0DBF09", 0x7E0DBF, 0x09, false, 0, "7e0dbf=09"},
      {"7e0dbf09", 0x7E0DBF, 0x09, false, 0, "7e0dbf=09"},
      {"7E1234FF", 0x7E1234, 0xFF, false, 0, "7e1234=ff"},
      // Game Genie: DF47-0915 translates to 01234567; g = 234567 transposed.
      {"DF47-0915", 0x192D35, 0x01, false, 0, "192d35=01"},
      {"df47-0915", 0x192D35, 0x01, false, 0, "192d35=01"},
      // D4F0-0000 translates to 02144444: address bits 23-20 from g 13-10
      // (1), 19-16 from 5-2 (1), 15-12 from 23-20 (1), 9-8 from 15-14 (1),
      // 7-4 from 19-16 (4), 3-0 from 9-6 (1).
      {"D4F0-0000", 0x111141, 0x02, false, 0, "111141=02"},
      // Raw forms.
      {"7E0DBF=09?05", 0x7E0DBF, 0x05, true, 0x09, "7e0dbf=09?05"},
      {"7E0DBF / 09 / 05", 0x7E0DBF, 0x05, true, 0x09, "7e0dbf=09?05"},
      {"7E0DBF/09", 0x7E0DBF, 0x09, false, 0, "7e0dbf=09"},
      {"0x7E0DBF=0x09", 0x7E0DBF, 0x09, false, 0, "7e0dbf=09"},
      {"7E0DBF = 09", 0x7E0DBF, 0x09, false, 0, "7e0dbf=09"},
      {"7E0DBF=123", 0x7E0DBF, 0x23, false, 0, "7e0dbf=23"},
      {"7E0DBF=09junk", 0x7E0DBF, 0x09, false, 0, "7e0dbf=09"},
      // Only 24 bits select memory: the address is kept to them, so the
      // written text names the address in force.
      {"1234567=01", 0x234567, 0x01, false, 0, "234567=01"},
  };
  for (const Worked &w : table) {
    SCOPED_TRACE(w.text);
    const CheatCode c = QvlParseCheatCode(w.text);
    EXPECT_EQ(c.Address, w.address);
    EXPECT_EQ(c.Value, w.value);
    EXPECT_EQ(c.Conditional, w.conditional);
    if (w.conditional) {
      EXPECT_EQ(c.Compare, w.compare);
    }
    EXPECT_FALSE(c.Applied || c.Armed || c.Saved);
    EXPECT_EQ(QvlCheatCodeText(c), w.written);
    // The written text reads back as the same code.
    const CheatCode back = QvlParseCheatCode(QvlCheatCodeText(c).c_str());
    EXPECT_EQ(back.Address, c.Address);
    EXPECT_EQ(back.Value, c.Value);
    EXPECT_EQ(back.Conditional, c.Conditional);
    EXPECT_EQ(back.Compare, c.Compare);
  }
}

TEST(CheatCodes, InvalidCodesAreRefused) {
  for (const char *text : {"DDDD-DDDD", "0=12", "7E0DBF-09", "1000000=01", "", "=09", "7E0DBF=", "xyz", "7E0DBF",
                           "7E0DBF0G", "DF47_0915"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(QvlParseCheatCode(text).Address, 0u);
  }
  uint32_t a = 0;
  uint8_t v = 0;
  const std::string par = "Invalid Pro Action Replay code - should be 8 hex digits in length.";
  const std::string genie = "Invalid Game Genie(tm) code - should be 'xxxx-xxxx'.";
  for (const char *text : {"7E0DBF0", "7E0DBF091", "7E0DBF0G", ""}) EXPECT_EQ(QvlDecodeProActionReplay(text, a, v), par);
  for (const char *text : {"DF47+0915", "DF470915", "DF47-091G", "DF4-70915"})
    EXPECT_EQ(QvlDecodeGameGenie(text, a, v), genie) << text;
  bool sram = false;
  uint8_t count = 0, bytes[3];
  EXPECT_STREQ(QvlDecodeGoldFinger("12345", a, sram, count, bytes),
               "Invalid Gold Finger code - should be 14 hex digits in length.");
  EXPECT_STREQ(QvlDecodeGoldFinger("zzzzzABCDEF001", a, sram, count, bytes), "Invalid Gold Finger code.");
}

TEST(CheatCodes, GoldFingerAddressBytesAndBatteryFlag) {
  uint32_t a = 0;
  bool sram = false;
  uint8_t count = 0, bytes[3] = {};
  // a = 12345: (2345 | 8000) | (2468A & FF0000).
  ASSERT_EQ(QvlDecodeGoldFinger("12345ABCDEF001", a, sram, count, bytes), nullptr);
  EXPECT_EQ(a, 0x02A345u);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(bytes[0], 0xAB);
  EXPECT_EQ(bytes[2], 0xEF);
  EXPECT_TRUE(sram);
  ASSERT_EQ(QvlDecodeGoldFinger("12345AB..EF000", a, sram, count, bytes), nullptr);
  EXPECT_EQ(count, 1);  // the first pair that does not scan ends the list
  EXPECT_FALSE(sram);
}

TEST(CheatCodes, DeviceFormatsRoundTripOverTheAddressSpace) {
  for (uint32_t address : {0x000001u, 0x7E0DBFu, 0x192D35u, 0xFFFFFFu, 0x808000u, 0x123456u, 0xABCDEFu})
    for (unsigned value : {0x00u, 0x01u, 0x5Au, 0xFFu}) {
      uint32_t a = 0;
      uint8_t v = 0;
      const std::string par = QvlEncodeProActionReplay(address, uint8_t(value));
      ASSERT_EQ(QvlDecodeProActionReplay(par.c_str(), a, v), nullptr) << par;
      EXPECT_EQ(a, address);
      EXPECT_EQ(v, value);
      const std::string genie = QvlEncodeGameGenie(address, uint8_t(value));
      ASSERT_EQ(QvlDecodeGameGenie(genie.c_str(), a, v), nullptr) << genie;
      EXPECT_EQ(a, address) << genie;
      EXPECT_EQ(v, value) << genie;
    }
  EXPECT_EQ(QvlEncodeGameGenie(0x192D35, 0x01), "DF47-0915");
  EXPECT_EQ(QvlEncodeProActionReplay(0x7E0DBF, 0x09), "7E0DBF09");
}

TEST(CheatCodes, CodeStrings) {
  const struct {
    const char *codes;
    const char *text;  // the group's text; empty: no code
  } table[] = {
      {"7E0DBF=09 + 7E0DC0=05", "7e0dbf=09 + 7e0dc0=05"},
      {"7E0DBF=09++7E0DC0=05", "7e0dbf=09"},        // an empty segment ends the string
      {"+7E0DBF=09", ""},
      {"7E0DBF=09 extra + 7E0DC0=05", "7e0dbf=09 + 7e0dc0=05"},  // words after a code are ignored
      {"bogus + DF47-0915 + 0=1 + 7E0DBF09", "192d35=01 + 7e0dbf=09"},
      {"\t7E0DBF=09?05\n", "7e0dbf=09?05"},
      {"", ""},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.codes);
    const CheatGroup g = QvlBuildCheatGroup("Name", t.codes);
    EXPECT_EQ(g.Name, "Name");
    EXPECT_FALSE(g.Enabled);
    EXPECT_EQ(QvlCheatGroupText(g), t.text);
    EXPECT_EQ(QvlNormalizeCheatText(t.codes), t.text);
  }
}

}  // namespace
