// The mode-testing table against the per-mode tables: for every opcode and
// many processor states, both must leave the same registers, memory writes,
// open bus, selected table and cycle count. The states keep clear of the few
// places where the two paths differ on purpose (a direct-page pointer at
// $00:FFFF, operands at a bank's end, the bus byte JSL leaves).
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tools/cputest/flat_machine.h"

namespace {

using qvltest::Flat;

uint8_t Pattern(uint32_t a) { return uint8_t((a * 2654435761u) >> 13); }

struct Outcome {
  qvltest::FlatRegisters reg;
  uint32_t flags;
  uint8_t waiting, openBus;
  uint64_t cycles;
  QvlOpcodeHandler *table;
  std::vector<std::pair<uint32_t, uint8_t>> writes;
};

Outcome RunOnce(const qvltest::FlatRegisters &start, bool modeTesting) {
  qvltest::FlatLoad(start);
  Flat.written.clear();
  Flat.cycles = 0;
  // The bus fetch of the opcode puts it on the bus; start both paths there.
  Flat.openBus = Flat.ram[(start.pbr << 16) | start.pc];
  qvltest::FlatStep(modeTesting);
  Outcome o;
  o.reg = qvltest::FlatSave();
  o.flags = Flat.state.Flags;
  o.waiting = Flat.state.WaitingForInterrupt;
  o.openBus = Flat.openBus;
  o.cycles = Flat.cycles;
  o.table = Flat.exec.OpcodeTable;
  for (uint32_t a : Flat.written) o.writes.emplace_back(a, Flat.ram[a]);
  for (uint32_t a : Flat.written) Flat.ram[a] = Pattern(a);  // undo
  Flat.written.clear();
  return o;
}

TEST(CpuTables, ModeTestingTableMatchesThePerModeTables) {
  qvltest::FlatInit();
  for (uint32_t a = 0; a < 0x1000000; a++) Flat.ram[a] = Pattern(a);

  uint32_t seed = 2024;
  auto rnd = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int mismatches = 0;
  for (int op = 0; op < 256; op++) {
    for (int n = 0; n < 300 && mismatches < 20; n++) {
      qvltest::FlatRegisters s;
      s.e = rnd(3) == 0;
      s.p = rnd(256);
      s.a = rnd(0x10000);
      s.x = rnd(0x200);
      s.y = rnd(0x200);
      s.s = rnd(0x10000);
      s.d = n % 4 == 0 ? 0 : rnd(0xFB00);
      if (n % 8 == 1) s.d &= 0xFF00;
      s.dbr = rnd(256);
      s.pbr = rnd(256);
      s.pc = rnd(0xEFF0);
      uint32_t at = (s.pbr << 16) | s.pc;
      uint8_t saved = Flat.ram[at];
      Flat.ram[at] = uint8_t(op);

      Outcome perMode = RunOnce(s, false);
      Outcome testing = RunOnce(s, true);
      Flat.ram[at] = saved;

      bool same = perMode.reg.pc == testing.reg.pc && perMode.reg.pbr == testing.reg.pbr &&
                  perMode.reg.p == testing.reg.p && perMode.reg.e == testing.reg.e &&
                  perMode.reg.a == testing.reg.a && perMode.reg.x == testing.reg.x &&
                  perMode.reg.y == testing.reg.y && perMode.reg.s == testing.reg.s &&
                  perMode.reg.d == testing.reg.d && perMode.reg.dbr == testing.reg.dbr &&
                  perMode.flags == testing.flags && perMode.waiting == testing.waiting &&
                  perMode.cycles == testing.cycles && perMode.table == testing.table &&
                  perMode.writes == testing.writes && (op == 0x22 || perMode.openBus == testing.openBus);
      if (!same) {
        mismatches++;
        char buf[256];
        snprintf(buf, sizeof buf,
                 "opcode %02X e=%u p=%02X a=%04X x=%04X y=%04X s=%04X d=%04X: "
                 "pc %04X/%04X a %04X/%04X p %02X/%02X s %04X/%04X cycles %llu/%llu bus %02X/%02X writes %zu/%zu",
                 op, s.e, s.p, s.a, s.x, s.y, s.s, s.d, perMode.reg.pc, testing.reg.pc, perMode.reg.a,
                 testing.reg.a, perMode.reg.p, testing.reg.p, perMode.reg.s, testing.reg.s,
                 (unsigned long long)perMode.cycles, (unsigned long long)testing.cycles, perMode.openBus,
                 testing.openBus, perMode.writes.size(), testing.writes.size());
        EXPECT_TRUE(same) << buf;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
