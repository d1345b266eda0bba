// SA-1 hardware rules, each shown by a test ROM of ours on the whole machine
// (tests/roms/sa1_*.s), and where a rule lives in one function, checked there.
#include <gtest/gtest.h>

#include <string>

#include "chips/sa1.h"
#include "rom_harness.h"
#include "settings.h"

namespace {

struct RuleRom {
  const char *name;
  int frames;
};

class SA1RuleRom : public ::testing::TestWithParam<RuleRom> {
 protected:
  void TearDown() override { EmulatorSettings.HasSA1 = false; }
};

TEST_P(SA1RuleRom, Passes) {
  RomRun run = RunRom(RomPath(GetParam().name), GetParam().frames);
  ASSERT_TRUE(run.loaded);
  EXPECT_TRUE(EmulatorSettings.HasSA1);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
}

const RuleRom kRuleRoms[] = {
    {"sa1_type33", 5},
    {"sa1_reset", 5},
    {"sa1_vectors", 5},
    {"sa1_protect", 5},
    {"sa1_write_sides", 5},
    {"sa1_bwram_banks", 5},
    {"sa1_bus_share", 30},
    {"sa1_idle_wait", 30},
};

INSTANTIATE_TEST_SUITE_P(Roms, SA1RuleRom, ::testing::ValuesIn(kRuleRoms),
                         [](const ::testing::TestParamInfo<RuleRom> &i) { return std::string(i.param.name); });

// The SA-1's loop turns per frame, alone and sharing a memory with the
// console, against the hardware's rates: 5.0 / 10.74 MHz on ROM, 3.7 / 10.74
// on I-RAM, 2.7 / 5.37 on BW-RAM.
TEST(SA1BusShare, SharedRatesMatchTheConsole) {
  RomRun run = RunRom(RomPath("sa1_bus_share"), 30);
  EmulatorSettings.HasSA1 = false;
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const struct {
    const char *memory;
    uint32_t at;
    double rate;
  } kRates[] = {{"ROM", 0, 5.0 / 10.74}, {"I-RAM", 4, 3.7 / 10.74}, {"BW-RAM", 8, 2.7 / 5.37}};
  for (const auto &r : kRates) {
    const double ratio = double(run.Word(r.at + 2)) / run.Word(r.at);
    EXPECT_NEAR(ratio, r.rate, r.rate * 0.03) << r.memory;
  }
  // Against the SA-1 alone on ROM over the same time. The DMA: 8 master
  // cycles a byte and the refresh of the lines it spans; 5.1 / 10.74 MHz.
  const double frame = 1364.0 * 262, alone = run.Word(0);
  const double dmaSpan = 32768 * 8 * 1364.0 / (1364 - 40);
  EXPECT_NEAR(run.Word(12) / (alone * dmaSpan / frame), 5.1 / 10.74, 0.03 * 5.1 / 10.74) << "DMA";
  // HDMA: 224 lines of eight channels of four bytes (8 + 4 x 8 cycles each,
  // and the start of the line's transfers), at 8.5 / 10.74 MHz.
  const double hdmaShare = 224 * (8 * 40 + 18) / frame;
  const double hdmaRate = 1 - hdmaShare * (1 - 8.5 / 10.74);
  EXPECT_NEAR(run.Word(14) / alone, hdmaRate, 0.01) << "HDMA";
}

// A run's time scaling by a memory's wait as a 32-bit host does it, without a
// 64-bit divide, against
// the plain 64-bit arithmetic: every short span, and long ones past the fast
// range, for each wait the bus sharing uses.
TEST(SA1BusShare, TimeScalingMatchesTheDivision) {
  for (uint32_t d : {550u, 743u, 509u, 539u, 323u, 256u}) {
    const uint32_t reciprocal = QvlSA1ShareReciprocal(d);
    ASSERT_NE(reciprocal, 0u) << d;
    int bad = 0;
    for (uint32_t x = 0; x < (1u << 16) + 64; x++)
      bad += QvlSA1ShareStretchNarrow(x, d, reciprocal) != uint32_t(uint64_t(x) * 256 / d);
    for (uint32_t x : {(1u << 22) - 1, 1u << 22, 0x00FFFFFFu, 0x7FFFFFFFu})
      bad += QvlSA1ShareStretchNarrow(x, d, reciprocal) != uint32_t(uint64_t(x) * 256 / d);
    for (uint32_t x = 0; x < (1u << 22) + 4096; x += 7)
      bad += QvlSA1ShareShrinkNarrow(x, d) != uint32_t(uint64_t(x) * d / 256);
    for (uint32_t x : {(1u << 22) - 1, 1u << 22, 0x7FFFFFFFu})
      bad += QvlSA1ShareShrinkNarrow(x, d) != uint32_t(uint64_t(x) * d / 256);
    EXPECT_EQ(bad, 0) << "wait " << d;
  }
  // Waits outside the exact range take the division.
  EXPECT_EQ(QvlSA1ShareReciprocal(4), 0u);
  EXPECT_EQ(QvlSA1ShareStretchNarrow(1000, 4, 0), 64000u);
}

}  // namespace
