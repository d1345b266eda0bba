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
};

INSTANTIATE_TEST_SUITE_P(Roms, SA1RuleRom, ::testing::ValuesIn(kRuleRoms),
                         [](const ::testing::TestParamInfo<RuleRom> &i) { return std::string(i.param.name); });

}  // namespace
