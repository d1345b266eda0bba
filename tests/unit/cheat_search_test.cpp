// The cheat search over scripted memory (work RAM, battery RAM, I-RAM) and
// the watch list as the information lines show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/mem/memmap.h"
#include "core/settings.h"
#include "core/state/cheat.h"
#include "render_fixture.h"

namespace {

constexpr uint32_t kSram = 0x20000, kIram = 0x30000, kEnd = 0x32000;

class CheatSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.RegisterSpace) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    memset(Memory.WorkRAM, 0, sizeof Memory.WorkRAM);
    memset(Memory.SRAM, 0, 0x10000);
    memset(Memory.RegisterSpace + 0x3000, 0, 0x2000);
    QvlSetCheatMemoryPointers();
  }
  // The live byte of a combined position.
  static uint8_t &At(uint32_t pos) {
    if (pos < kSram) return Memory.WorkRAM[pos];
    if (pos < kIram) return Memory.SRAM[pos - kSram];
    return Memory.RegisterSpace[0x3000 + pos - kIram];
  }
  static uint32_t Count() {
    uint32_t n = 0;
    for (uint32_t p = 0; p < kEnd; p++) n += QvlCheatSearchIsCandidate(p);
    return n;
  }
};

TEST_F(CheatSearch, UnchangedKeepsExactlyTheUnchangedPositions) {
  QvlCheatSearchBegin();
  At(5) = 1;
  At(kSram + 7) = 2;
  At(kIram + 9) = 3;
  QvlCheatSearchCompareSaved(4, 0, false, false);
  EXPECT_EQ(Count(), kEnd - 3);
  for (uint32_t p : {5u, kSram + 7, kIram + 9}) EXPECT_FALSE(QvlCheatSearchIsCandidate(p)) << p;
  for (uint32_t p : {4u, 6u, kSram + 6, kIram + 8, kEnd - 1}) EXPECT_TRUE(QvlCheatSearchIsCandidate(p)) << p;
}

// Lives drop from 3 to 2: "less than before", then "equal to 2", then "in
// work RAM" leave the one position.
TEST_F(CheatSearch, NarrowingByHistoryValueAndPosition) {
  At(0x1234) = 3;
  At(0x2000) = 3;
  At(kSram + 0x10) = 3;
  At(kIram + 5) = 4;
  QvlCheatSearchBegin();
  At(0x1234) = 2;
  At(0x2000) = 5;
  At(kSram + 0x10) = 2;
  At(kIram + 5) = 2;
  QvlCheatSearchCompareSaved(0, 0, false, false);
  EXPECT_EQ(Count(), 3u);
  QvlCheatSearchCompareValue(4, 0, 2, false, false);
  EXPECT_EQ(Count(), 3u);
  testing::internal::CaptureStdout();
  QvlCheatSearchPrint();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WRAM: 01234: 02\nSRAM: 0010: 02\nIRAM: 00005: 02\n");
  QvlCheatSearchCompareAddress(0, 0, kSram, false);
  EXPECT_EQ(Count(), 1u);
  EXPECT_TRUE(QvlCheatSearchIsCandidate(0x1234));
}

TEST_F(CheatSearch, EveryComparisonSignedAndUnsigned) {
  // A 2-byte value FFFE at 0x100: 65534 unsigned, -2 signed, against 1.
  At(0x100) = 0xFE;
  At(0x101) = 0xFF;
  const bool unsignedPasses[6] = {false, true, false, true, false, true};  // < > <= >= == !=
  const bool signedPasses[6] = {true, false, true, false, false, true};
  for (int c = 0; c < 6; c++) {
    QvlCheatSearchBegin();
    QvlCheatSearchCompareValue(c, 1, 1, false, false);
    EXPECT_EQ(QvlCheatSearchIsCandidate(0x100), unsignedPasses[c]) << "unsigned " << c;
    QvlCheatSearchBegin();
    QvlCheatSearchCompareValue(c, 1, 1, true, false);
    EXPECT_EQ(QvlCheatSearchIsCandidate(0x100), signedPasses[c]) << "signed " << c;
  }
  // Against the copy: the value grew from -2 to 1 (signed), fell unsigned.
  QvlCheatSearchBegin();
  At(0x100) = 0x01;
  At(0x101) = 0x00;
  QvlCheatSearchCompareSaved(1, 1, true, false);
  EXPECT_TRUE(QvlCheatSearchIsCandidate(0x100));
  QvlCheatSearchCompareSaved(0, 1, false, false);
  EXPECT_TRUE(QvlCheatSearchIsCandidate(0x100));
  EXPECT_FALSE(QvlCheatSearchIsCandidate(0x101));  // 0000 against 00FF
}

TEST_F(CheatSearch, WideComparisonsStopBeforeTheLastPositionsOfARegion) {
  QvlCheatSearchBegin();
  QvlCheatSearchCompareValue(4, 1, 0x1234, false, false);  // nothing holds 1234
  EXPECT_EQ(Count(), 3u);
  for (uint32_t p : {kSram - 1, kIram - 1, kEnd - 1}) EXPECT_TRUE(QvlCheatSearchIsCandidate(p)) << p;
}

TEST_F(CheatSearch, UpdateTakesThePassingBytesIntoTheCopy) {
  QvlCheatSearchBegin();
  At(0x40) = 7;
  At(0x41) = 8;
  QvlCheatSearchCompareSaved(5, 0, false, true);  // changed; remembered
  EXPECT_EQ(Count(), 2u);
  At(0x41) = 9;
  QvlCheatSearchCompareSaved(4, 0, false, false);  // unchanged since the update
  EXPECT_EQ(Count(), 1u);
  EXPECT_TRUE(QvlCheatSearchIsCandidate(0x40));
}

// The information lines show the watch list's entries that are on.
class CheatWatchLines : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    PpuInternalState.RenderedWidth = 256;
    PpuInternalState.RenderedHeight = 224;
    EmulatorSettings.FontColour = 0xFFFF;
    GraphicsState.InfoMessage = nullptr;
    SEmulatorSettings &s = EmulatorSettings;
    s.DisplayTime = s.DisplayRenderer = s.DisplayFrameRate = s.DisplayInput = s.DisplayFrameCount = false;
    s.DisplayWatchedAddresses = true;
  }
  void TearDown() override {
    EmulatorSettings.DisplayWatchedAddresses = false;
    memset(WatchList, 0, sizeof WatchList);
    memset(WatchCopy, 0, sizeof WatchCopy);
  }
  static std::vector<uint16_t> Drawn(bool infoLines, const char *text = nullptr, int row = 0) {
    std::fill(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(), kStale);
    if (infoLines)
      QvlDrawInfoLines(GraphicsState.MainColourBuffer, 1024, 256, 224, 1);
    else if (text)
      QvlDrawText(text, row, 1);
    return GraphicsState.FrameStore;
  }
};

TEST_F(CheatWatchLines, EntriesThatAreOnAreShownAndClearingHidesThem) {
  WatchCopy[0x10] = 0x34;
  WatchCopy[0x11] = 0x12;
  SWatchEntry &e = WatchList[0];
  e.On = true;
  e.Size = 2;
  e.Format = 1;
  e.Address = 0x7E0010;
  strcpy(e.Description, "HP");
  EXPECT_EQ(Drawn(true), Drawn(false, "HP,2u = 4660", 6));
  QvlWatchListClear();
  EXPECT_FALSE(e.On);
  EXPECT_EQ(e.Size, 2);
  EXPECT_EQ(e.Format, 1);
  EXPECT_EQ(e.Address, 0x7E0010u);
  EXPECT_STREQ(e.Description, "HP");
  EXPECT_EQ(Drawn(true), Drawn(false));
}

}  // namespace
