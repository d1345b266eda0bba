// The OBC1: reset state, the entry registers and their RAM cells, pointers.
#include <gtest/gtest.h>

#include <cstring>

#include "chips/obc1.h"
#include "mem/memmap.h"

namespace {

// Calls the OBC1 functions directly, with no program running, and checks their effect on the
// OBC1State record and on the chip RAM in Memory. The buffers are allocated when a test finds no
// ROM buffer and then stay for later tests. Each test starts from OBC1Reset, so what an earlier
// one left in the RAM does not carry over.
class OBC1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.ROM) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    OBC1Reset();
  }
  static uint8_t *Ram() { return Memory.Obc1Ram; }
};

TEST_F(OBC1Test, ResetFillsTheRamAndLoadsTheSelection) {
  for (int i = 0; i < 0x2000; i++) ASSERT_EQ(Ram()[i], 0xFF) << i;
  EXPECT_EQ(OBC1State.address, 127);
  EXPECT_EQ(OBC1State.shift, 6);
  EXPECT_EQ(OBC1State.basePtr, 0x1800);
  // Read before the fill, these cells would select entry 5 and the table at 0x1C00, so the old 127
  // and 0x1800 below prove the order.
  Ram()[0x1FF5] = 0x00;
  Ram()[0x1FF6] = 0x05;
  memset(Ram(), 0, 0x1FF0);  // the reset fills first, then reads the cells
  OBC1Reset();
  EXPECT_EQ(OBC1State.basePtr, 0x1800);
  EXPECT_EQ(OBC1State.address, 127);
}

TEST_F(OBC1Test, EntryAndHighPart) {
  OBC1Write(0x05, 0x7FF6);
  EXPECT_EQ(OBC1State.address, 5);
  EXPECT_EQ(OBC1State.shift, 2);
  EXPECT_EQ(Ram()[0x1FF6], 0x05);
  // Entry 5 keeps its high bits in byte 5 / 4 = 1 of the part at 0x200, from bit 2: 0xFF without
  // bits 2-3 is 0xF3, plus 2 << 2 gives 0xFB.
  OBC1Write(0x02, 0x7FF4);
  EXPECT_EQ(Ram()[0x1800 + 0x201], 0xFB);  // bits 2-3 = 2, the others kept
  EXPECT_EQ(OBC1Read(0x7FF4), 0xFB);

  // Entries are four bytes long, so entry 5 starts at 5 * 4 = 20.
  OBC1Write(0x12, 0x7FF0);
  OBC1Write(0x34, 0x7FF3);
  EXPECT_EQ(Ram()[0x1800 + 20], 0x12);
  EXPECT_EQ(Ram()[0x1800 + 23], 0x34);
  EXPECT_EQ(Ram()[0x1FF0], 0x12);  // the cell itself keeps the byte too
  EXPECT_EQ(OBC1Read(0x7FF0), 0x12);

  OBC1Write(0x00, 0x7FF5);  // the second table
  EXPECT_EQ(OBC1State.basePtr, 0x1C00);
  EXPECT_EQ(OBC1Read(0x7FF5), 0x00);
  Ram()[0x1C00 + 20] = 0x66;
  EXPECT_EQ(OBC1Read(0x7FF0), 0x66);
  OBC1Write(0x01, 0x7FF5);
  EXPECT_EQ(OBC1Read(0x7FF0), 0x12);

  OBC1Write(0x9A, 0x6123);  // plain RAM
  EXPECT_EQ(OBC1Read(0x6123), 0x9A);
}

TEST_F(OBC1Test, PointersSkipTheRegisterCells) {
  EXPECT_EQ(OBC1GetBasePointer(0x7FF0), nullptr);
  EXPECT_EQ(OBC1GetBasePointer(0x7FF6), nullptr);
  EXPECT_EQ(OBC1GetMemPointer(0x7FF0), nullptr);
  EXPECT_EQ(OBC1GetMemPointer(0x7FF6), nullptr);
  ASSERT_NE(OBC1GetBasePointer(0x7FEF), nullptr);
  EXPECT_EQ(OBC1GetBasePointer(0x7FF7) + 0x6010, Ram() + 0x10);
  EXPECT_EQ(OBC1GetMemPointer(0x7FEF), Ram() + 0x1FEF);
  EXPECT_EQ(OBC1GetMemPointer(0x7FF7), Ram() + 0x1FF7);
}

}  // namespace
