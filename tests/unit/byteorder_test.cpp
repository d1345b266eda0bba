// The byte-order helpers and the register pair must mean the same on every
// host: these are the checks that differ first on a big-endian machine.
#include <gtest/gtest.h>
#include <cstring>
#include "byteorder.h"
#include "cpu/cpu.h"
#include "mem/memmap.h"

TEST(ByteOrder, LoadsAndStoresHaveFixedOrder) {
  const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(qvl::LoadLE16(bytes), 0x3412);
  EXPECT_EQ(qvl::LoadLE24(bytes), 0x563412u);
  EXPECT_EQ(qvl::LoadLE32(bytes), 0x78563412u);
  EXPECT_EQ(qvl::LoadBE16(bytes), 0x1234);
  EXPECT_EQ(qvl::LoadBE32(bytes), 0x12345678u);

  uint8_t out[4] = {};
  qvl::StoreLE32(out, 0x78563412u);
  EXPECT_EQ(0, memcmp(out, bytes, 4));
  qvl::StoreBE32(out, 0x12345678u);
  EXPECT_EQ(0, memcmp(out, bytes, 4));
  qvl::StoreLE16(out, 0xBEEF);
  EXPECT_EQ(out[0], 0xEF);
  EXPECT_EQ(out[1], 0xBE);
  qvl::StoreBE16(out, 0xBEEF);
  EXPECT_EQ(out[0], 0xBE);
  EXPECT_EQ(out[1], 0xEF);
  qvl::StoreLE24(out, 0xABCDEF);
  EXPECT_EQ(out[0], 0xEF);
  EXPECT_EQ(out[2], 0xAB);
}

TEST(ByteOrder, RegisterPairHalvesFollowTheValue) {
  QvlPair p;
  p.W = 0x1234;
  EXPECT_EQ(p.L, 0x34);
  EXPECT_EQ(p.H, 0x12);
  p.L = 0xFF;
  EXPECT_EQ(p.W, 0x12FF);
  p.H = 0x00;
  EXPECT_EQ(p.W, 0x00FF);
}

TEST(ByteOrder, ProgramAddressFieldsFollowTheValue) {
  SCpuRegisters r{};
  r.PBPC = 0x00C0FFEE;
  EXPECT_EQ(r.PB, 0xC0);
  EXPECT_EQ(r.PCw, 0xFFEE);
  r.PCw = 0x1234;
  r.PB = 0x7E;
  EXPECT_EQ(r.PBPC, 0x007E1234u);
}

TEST(ByteOrder, MapEntriesHoldWholeHostPointers) {
  static_assert(sizeof(MapEntry) == sizeof(void *), "map entries must hold a host pointer");
  uint8_t buffer[0x100] = {};
  buffer[0x42] = 0x99;
  // An entry for a block whose bus offset is 0x8000 points 0x8000 before the
  // buffer; the byte at bus offset 0x8042 is buffer[0x42].
  MapEntry e = QvlHostEntry(buffer, 0x8000);
  EXPECT_TRUE(QvlIsHostEntry(e));
  EXPECT_EQ(*QvlEntryPointer(e, 0x7E8042), 0x99);
}
