// The SPC7110's registers $4800-$4842: streams, data ports, arithmetic, the
// data ROM windows, battery RAM mapping and the clock chip behind it.
#include "chips/spc7110.h"
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#include "chips/srtc.h"
#include "cart/cartridge.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/freeze_format.h"

// Keeps the chip's registers in one shared struct and runs the work that certain accesses set off.
// Writing the last byte of an operand group starts a stream, a multiplication or a division, while
// some reads step pointers, counters or status flags. The ROM windows are cached as offsets
// derived from their registers. For freeze states the struct and the decompressor's fields are
// copied into a snapshot and back, after which the window offsets are worked out again.
SSPC7110Registers SPC7110Registers;
SSPC7110SnapshotState SPC7110SnapshotState;

namespace {

// A reference, so assigning to S overwrites the shared registers themselves.
SSPC7110Registers &S = SPC7110Registers;

// The data ROM starts 1 MB into the image, and units past its end wrap. Unit 5 of a 4 MB data ROM
// gives 0x100000 + 0x100000 = 0x200000. An empty data ROM gives 0 and avoids the division.
uint32_t WindowOffset(uint8_t bank) {
  const uint32_t d = SPC7110DataRomSize();
  return d ? 0x100000 + (uint32_t(bank & 7) * 0x100000) % d : 0;
}

uint32_t Pointer() { return uint32_t(S.r4813) << 16 | uint32_t(S.r4812) << 8 | S.r4811; }
// Changes the pointer bytes but not the r481x flags, which record writes by the program.
void SetPointer(uint32_t p) {
  S.r4811 = uint8_t(p);
  S.r4812 = uint8_t(p >> 8);
  S.r4813 = uint8_t(p >> 16);
}
uint16_t RawOffset() { return uint16_t(S.r4815 << 8 | S.r4814); }
// The offset register, signed when bit 3 of the mode says so.
int32_t Offset() { return (S.r4818 & 0x08) ? int32_t(int16_t(RawOffset())) : int32_t(RawOffset()); }
// Keeps the low 16 bits, so 0xFFFF plus 1 becomes 0.
void SetOffset(int32_t o) {
  S.r4814 = uint8_t(o);
  S.r4815 = uint8_t(o >> 8);
}
// The mask wraps sums on 24 bits: an offset of -1 from pointer 0 reads 0xFFFFFF.
uint8_t Data(int64_t offset) { return SPC7110DataByte(uint32_t(offset) & 0xFFFFFF); }

uint8_t ReadPort1() {
  // Until all three pointer bytes have been written, the port returns 0 and nothing moves.
  if (S.r481x != 7) return 0;
  const uint32_t p = Pointer();
  const int32_t o = Offset();
  // Mode bit 1 reads at pointer plus offset and steps the offset by one; the step register plays
  // no part.
  if (S.r4818 & 0x02) {
    uint8_t v = Data(int64_t(p) + o);
    SetOffset(o + 1);
    return v;
  }
  const uint8_t v = Data(p);
  int32_t step = 1;
  if (S.r4818 & 0x01) {
    uint16_t raw = uint16_t(S.r4817 << 8 | S.r4816);
    // Mode bit 2 makes the step signed: 0xFFFE is -2 with it and 65534 without.
    step = (S.r4818 & 0x04) ? int32_t(int16_t(raw)) : int32_t(raw);
  }
  // Mode bit 4 sends the step to the offset instead of the pointer.
  if (S.r4818 & 0x10) SetOffset(o + step);
  else SetPointer(uint32_t(int64_t(p) + step) & 0xFFFFFF);
  return v;
}

uint8_t ReadPort2() {
  if (S.r481x != 7) return 0;
  const uint32_t p = Pointer();
  const int32_t o = Offset();
  const uint8_t v = Data(int64_t(p) + o);
  // With mode bits 5 and 6 both set, the read is followed by a move of the pointer by the offset,
  // or, with bit 4, a doubling of the offset (0x10 becomes 0x20).
  if ((S.r4818 & 0x60) == 0x60) {
    if (S.r4818 & 0x10) SetOffset(o + o);
    else SetPointer(uint32_t(int64_t(p) + o) & 0xFFFFFF);
  }
  return v;
}

// Both offset bytes written: the pointer may move by the new offset.
void OffsetWritten() {
  // The two bytes may come in either order. The latches stay set until $4818 is written, so a
  // later write of one byte moves the pointer again.
  if (!(S.r4814_latch && S.r4815_latch)) return;
  if (!(S.r4818 & 0x02) || (S.r4818 & 0x10)) return;
  const bool sign = (S.r4818 & 0x08) != 0;
  int32_t add;
  switch (S.r4818 & 0x60) {
    // This mode adds the low byte alone: 0xF0 is -16 when signed and 240 otherwise.
    case 0x20: add = sign ? int32_t(int8_t(S.r4814)) : int32_t(S.r4814); break;
    case 0x40: add = sign ? int32_t(int16_t(RawOffset())) : int32_t(RawOffset()); break;
    // Covers 0x00, which moves nothing, and 0x60, where reading $481A does the move.
    default: return;
  }
  SetPointer(uint32_t(int64_t(Pointer()) + add) & 0xFFFFFF);
}

void StartStream() {
  const uint32_t d = SPC7110DataRomSize();
  // Directory entries are four bytes long: base 0x001000 with index 3 gives 0x00100C.
  uint32_t e = (uint32_t(S.r4803) << 16 | uint32_t(S.r4802) << 8 | S.r4801) + uint32_t(S.r4804) * 4;
  if (d) e %= d;
  // Each directory byte wraps on its own past the image's end.
  const uint8_t mode = SPC7110DataByte(e);
  // After the mode byte the entry holds the data offset, high byte first.
  const uint32_t offset = uint32_t(SPC7110DataByte(e + 1)) << 16 | uint32_t(SPC7110DataByte(e + 2)) << 8 |
                          SPC7110DataByte(e + 3);
  // The skip count is scaled by the mode: 10 in mode 2 becomes 40. Modes above 2 start without a
  // skip.
  const uint32_t skip = (uint32_t(S.r4806) << 8 | S.r4805) << (mode & 3);
  SPC7110Decompressor.Initialize(mode, offset, mode <= 2 ? skip : 0);
  // Bit 7 reports the stream as started, until $480C is read.
  S.r480c = 0x80;
}

void Multiply() {
  const uint16_t a = uint16_t(S.r4821 << 8 | S.r4820), b = uint16_t(S.r4825 << 8 | S.r4824);
  // The unsigned operands are widened first, as 0xFFFF * 0xFFFF would overflow the int they
  // promote to. 0xFFFF times 2 is 0x0001FFFE unsigned and 0xFFFFFFFE signed.
  const uint32_t product =
      (S.r482e & 1) ? uint32_t(int32_t(int16_t(a)) * int32_t(int16_t(b))) : uint32_t(a) * uint32_t(b);
  S.r4828 = uint8_t(product);
  S.r4829 = uint8_t(product >> 8);
  S.r482a = uint8_t(product >> 16);
  S.r482b = uint8_t(product >> 24);
  S.r482f = 0x80;
}

void Divide() {
  const uint32_t dividend = uint32_t(S.r4823) << 24 | uint32_t(S.r4822) << 16 | uint32_t(S.r4821) << 8 | S.r4820;
  const uint16_t divisor = uint16_t(S.r4827 << 8 | S.r4826);
  uint32_t quotient;
  uint16_t remainder;
  // Division by zero yields quotient 0 and the dividend's low 16 bits as remainder.
  if (divisor == 0) {
    quotient = 0;
    remainder = uint16_t(dividend);
  } else if (S.r482e & 1) {
    // In 64 bits: INT32_MIN / -1 has a quotient (0x80000000 as 32 bits).
    const int64_t n = int32_t(dividend), m = int16_t(divisor);
    // C++ division truncates towards zero, so the remainder takes the dividend's sign: -7 / 2
    // gives -3 and -1.
    const int64_t q = n / m;
    quotient = uint32_t(q);
    remainder = uint16_t(n - q * m);
  } else {
    quotient = dividend / divisor;
    remainder = uint16_t(dividend % divisor);
  }
  S.r4828 = uint8_t(quotient);
  S.r4829 = uint8_t(quotient >> 8);
  S.r482a = uint8_t(quotient >> 16);
  S.r482b = uint8_t(quotient >> 24);
  S.r482c = uint8_t(remainder);
  S.r482d = uint8_t(remainder >> 8);
  S.r482f = 0x80;
}

// Sets the read map for $6000-$7FFF of banks $00 and $30. The entries are block types rather than
// host pointers.
void MapBatteryRam(bool hiRom) {
  const MapEntry type = hiRom ? BlockHiRomSram : BlockReadOnlySram;
  for (uint32_t bank : {0x00u, 0x30u})
    for (uint32_t blk = 6; blk <= 7; blk++) Memory.ReadMap[(bank << 4) | blk] = type;
}

// ---- the clock ----

uint8_t &ClockCell(uint32_t index) {
  // Cells 0 to 12 are the time digits and 13 to 15 the control cells, so index 14 is
  // rtc_control[1].
  index &= 15;
  return index < 13 ? RTCData.Digits[index] : S.rtc_control[index - 13];
}

uint8_t ReadClock(uint16_t address) {
  switch (address) {
    case 0x4840: return S.r4840;
    case 0x4841:
      if (S.rtc_state == 2 || S.rtc_state == 3) {
        S.r4842 = 0x80;
        uint8_t v = ClockCell(S.rtc_index);
        // Successive reads walk through the cells, wrapping from 15 to 0.
        S.rtc_index = (S.rtc_index + 1) & 15;
        return v;
      }
      return 0;
    // The caller admits only $4840-$4842, so this is $4842, whose ready bit is cleared by the
    // read.
    default: {
      uint8_t v = S.r4842;
      S.r4842 &= 0x7F;
      return v;
    }
  }
}

// A small state machine: 0 is deselected, 1 waits for a mode, 2 waits for a cell index, and 3
// stores digits.
void WriteClock(uint8_t v, uint16_t address) {
  uint8_t *d = RTCData.Digits;
  if (address == 0x4840) {
    S.r4840 = v;
    if (v & 1) {
      S.r4842 = 0x80;
      S.rtc_state = 1;
    } else {
      S.rtc_state = 0;
      // Deselecting brings the digits up to the host's time.
      SPC7110UpdateClock(0);
    }
    return;
  }
  if (address != 0x4841) return;
  S.r4841 = v;
  switch (S.rtc_state) {
    case 1:
      if (v == 0x03 || v == 0x0C) {
        S.rtc_mode = v;
        S.r4842 = 0x80;
        S.rtc_state = 2;
        S.rtc_index = 0;
      }
      break;
    case 2:
      S.rtc_index = v & 15;
      S.r4842 = 0x80;
      // Mode 0x03 goes on to storing. Mode 0x0C stays in state 2, where each further write picks a
      // new index for reading.
      if (S.rtc_mode == 0x03) S.rtc_state = 3;
      break;
    case 3:
      S.r4842 = 0x80;
      if (S.rtc_index == 13) {
        // Moves the reference time back one second, so the next update of a running clock counts
        // one more.
        if (v & 0x02) SPC7110UpdateClock(1);
        if (v & 0x08) {
          SPC7110UpdateClock(0);
          // Taken before the seconds are cleared. At 12:34:45 the digits become 12:34:00, and the
          // 60 seconds owed make it 12:35:00 at the next update.
          const bool roundUp = d[1] * 10 + d[0] >= 30;
          d[0] = d[1] = 0;
          if (roundUp) SPC7110UpdateClock(60);
        }
      } else if (S.rtc_index == 15) {
        // Acts only when the bit goes from 0 to 1, so rewriting a set bit does not clear the
        // seconds again.
        if ((v & 0x01) && !(S.rtc_control[2] & 0x01)) {
          SPC7110UpdateClock(0);
          d[0] = d[1] = 0;
        }
        // Counts the time up to this moment while the old control value still applies.
        if ((v & 0x02) && !(S.rtc_control[2] & 0x02)) SPC7110UpdateClock(0);
      }
      // Stored last, because the updates above consult the control cells to see whether the clock
      // runs.
      ClockCell(S.rtc_index) = v & 15;
      S.rtc_index = (S.rtc_index + 1) & 15;
      break;
    default:
      break;
  }
}

}  // namespace

void SPC7110UpdateClock(int32_t adjustment) {
  uint8_t *d = RTCData.Digits;
  // A positive adjustment sets the reference back, leaving that many seconds for the next update
  // to add.
  const int64_t now = QvlHostTimeSeconds() - adjustment;
  const int64_t elapsed = now - RTCData.LastTime;
  // Either low bit of cell 15, or bit 0 of cell 13, holds the clock.
  const bool running = !(S.rtc_control[2] & 0x03) && !(S.rtc_control[0] & 0x01);
  // A host clock set back, or a gap over 0x3FFFFFFF seconds (about 34 years), leaves the digits as
  // they are.
  if (elapsed >= 1 && elapsed <= 0x3FFFFFFF && running) {
    SQvlClockTime t;
    t.second = d[1] * 10 + d[0];
    t.minute = d[3] * 10 + d[2];
    t.hour = d[5] * 10 + d[4];
    t.day = d[7] * 10 + d[6];
    t.month = d[9] * 10 + d[8];
    const int yy = d[11] * 10 + d[10];
    // Two digits cover 1990 to 2089: 95 is 1995 and 12 is 2012.
    t.year = yy < 90 ? 2000 + yy : 1900 + yy;
    t.weekday = d[12] % 7;
    // A date the digits cannot name is left alone.
    if (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31) {
      QvlAdvanceClock(t, uint32_t(elapsed));
      const int y = t.year % 100;
      const int fields[6] = {t.second, t.minute, t.hour, t.day, t.month, y};
      for (int i = 0; i < 6; i++) {
        // Units come before tens: minute 47 is stored as 7 in d[2] and 4 in d[3].
        d[2 * i] = uint8_t(fields[i] % 10);
        d[2 * i + 1] = uint8_t(fields[i] / 10 % 10);
      }
      d[12] = uint8_t(t.weekday % 7);
    }
  }
  // Also set when the digits were not advanced, so time spent stopped is not added later.
  RTCData.LastTime = now;
}

uint8_t SPC7110ReadRegister(uint16_t address) {
  if (address > 0x4842) return OpenBus;
  if (address > 0x483F) return EmulatorSettings.HasSPC7110Clock ? ReadClock(address) : OpenBus;
  switch (address) {
    case 0x4800: {
      // The 16-bit counter drops by one with each byte read and wraps from 0 to 0xFFFF; it does
      // not stop the stream.
      uint16_t counter = uint16_t((S.r480a << 8 | S.r4809) - 1);
      S.r4809 = uint8_t(counter);
      S.r480a = uint8_t(counter >> 8);
      return SPC7110Decompressor.ReadByte();
    }
    case 0x4801: return S.r4801;
    case 0x4802: return S.r4802;
    case 0x4803: return S.r4803;
    case 0x4804: return S.r4804;
    case 0x4805: return S.r4805;
    case 0x4806: return S.r4806;
    case 0x4807: return S.r4807;
    case 0x4808: return S.r4808;
    case 0x4809: return S.r4809;
    case 0x480A: return S.r480a;
    case 0x480B: return S.r480b;
    case 0x480C: {
      uint8_t v = S.r480c;
      // The read returns the flag and clears it, so a second read sees bit 7 as 0.
      S.r480c &= 0x7F;
      return v;
    }
    case 0x4810: return ReadPort1();
    case 0x4811: return S.r4811;
    case 0x4812: return S.r4812;
    case 0x4813: return S.r4813;
    case 0x4814: return S.r4814;
    case 0x4815: return S.r4815;
    case 0x4816: return S.r4816;
    case 0x4817: return S.r4817;
    case 0x4818: return S.r4818;
    case 0x481A: return ReadPort2();
    case 0x4820: return S.r4820;
    case 0x4821: return S.r4821;
    case 0x4822: return S.r4822;
    case 0x4823: return S.r4823;
    case 0x4824: return S.r4824;
    case 0x4825: return S.r4825;
    case 0x4826: return S.r4826;
    case 0x4827: return S.r4827;
    case 0x4828: return S.r4828;
    case 0x4829: return S.r4829;
    case 0x482A: return S.r482a;
    case 0x482B: return S.r482b;
    case 0x482C: return S.r482c;
    case 0x482D: return S.r482d;
    case 0x482E: return S.r482e;
    case 0x482F: {
      uint8_t v = S.r482f;
      S.r482f &= 0x7F;
      return v;
    }
    case 0x4830: return S.r4830;
    case 0x4831: return S.r4831;
    case 0x4832: return S.r4832;
    case 0x4833: return S.r4833;
    case 0x4834: return S.r4834;
    default: return OpenBus;
  }
}

void SPC7110WriteRegister(uint8_t v, uint16_t address) {
  if (address > 0x483F) {
    if (EmulatorSettings.HasSPC7110Clock) WriteClock(v, address);
    return;
  }
  switch (address) {
    case 0x4801: S.r4801 = v; break;
    case 0x4802: S.r4802 = v; break;
    case 0x4803: S.r4803 = v; break;
    case 0x4804: S.r4804 = v; break;
    case 0x4805: S.r4805 = v; break;
    // The stream starts with the values held at this moment, so $4801-$4805 must be written first.
    case 0x4806: S.r4806 = v; StartStream(); break;
    case 0x4807: S.r4807 = v; break;
    case 0x4808: S.r4808 = v; break;
    case 0x4809: S.r4809 = v; break;
    case 0x480A: S.r480a = v; break;
    case 0x480B: S.r480b = v; break;
    // Each pointer byte sets its own flag; 1, 2 and 4 together make the 7 that opens the ports.
    case 0x4811: S.r4811 = v; S.r481x |= 1; break;
    case 0x4812: S.r4812 = v; S.r481x |= 2; break;
    case 0x4813: S.r4813 = v; S.r481x |= 4; break;
    case 0x4814: S.r4814 = v; S.r4814_latch = 1; OffsetWritten(); break;
    case 0x4815: S.r4815 = v; S.r4815_latch = 1; OffsetWritten(); break;
    case 0x4816: S.r4816 = v; break;
    case 0x4817: S.r4817 = v; break;
    case 0x4818:
      // A mode written before the pointer is complete is ignored. An accepted one also makes
      // OffsetWritten wait for both offset bytes again.
      if (S.r481x == 7) {
        S.r4818 = v;
        S.r4814_latch = S.r4815_latch = 0;
      }
      break;
    case 0x4820: S.r4820 = v; break;
    case 0x4821: S.r4821 = v; break;
    case 0x4822: S.r4822 = v; break;
    case 0x4823: S.r4823 = v; break;
    case 0x4824: S.r4824 = v; break;
    // The high byte triggers the product, so the other operand bytes must already be in place.
    case 0x4825: S.r4825 = v; Multiply(); break;
    case 0x4826: S.r4826 = v; break;
    // The divisor's high byte likewise starts the division.
    case 0x4827: S.r4827 = v; Divide(); break;
    case 0x482E:
      // Clears the operands and results $4820-$482D in one go, which relies on those members lying
      // next to each other in the struct. $482F is not touched.
      memset(&S.r4820, 0, size_t(&S.r482d - &S.r4820) + 1);
      S.r482e = v;
      break;
    case 0x4830: S.r4830 = v; MapBatteryRam((v & 0x80) != 0); break;
    case 0x4831: S.r4831 = v; S.dx_offset = WindowOffset(v); break;
    case 0x4832: S.r4832 = v; S.ex_offset = WindowOffset(v); break;
    case 0x4833: S.r4833 = v; S.fx_offset = WindowOffset(v); break;
    case 0x4834: S.r4834 = v; break;
    default: break;
  }
}

// Banks $C0-$CF have no window register and show the image from its start.
static uint32_t BankOffset(uint32_t address) {
  switch ((address >> 16) & 0xF0) {
    case 0xD0: return S.dx_offset;
    case 0xE0: return S.ex_offset;
    case 0xF0: return S.fx_offset;
    default: return 0;
  }
}

// The low 20 bits select a byte in the 1 MB window: 0xD12345 with dx_offset 0x100000 reads image
// offset 0x112345.
uint8_t SPC7110ReadBank(uint32_t address) { return Memory.ROM[BankOffset(address) + (address & 0xFFFFF)]; }

// Points at the start of the 64 KB bank, not at the addressed byte; the caller adds the low 16
// bits.
uint8_t *SPC7110GetBasePointer(uint32_t address) { return Memory.ROM + BankOffset(address) + (address & 0xF0000); }

void SPC7110Reset() {
  // The assignment below wipes the whole struct, so the clock's part is set aside first.
  const uint32_t keepRtc[3] = {S.rtc_state, S.rtc_mode, S.rtc_index};
  uint8_t control[3];
  memcpy(control, S.rtc_control, 3);
  S = SSPC7110Registers();
  memcpy(S.rtc_control, control, 3);
  SPC7110Decompressor.Stop();
  // The three windows start on data ROM units 0, 1 and 2, registers and cached offsets alike.
  S.r4832 = 1;
  S.r4833 = 2;
  S.dx_offset = WindowOffset(0);
  S.ex_offset = WindowOffset(1);
  S.fx_offset = WindowOffset(2);
  S.rtc_state = keepRtc[0];
  S.rtc_mode = keepRtc[1];
  S.rtc_index = keepRtc[2];
  // With a clock fitted, the access state starts over, while the control cells and RTCData survive
  // the reset.
  if (EmulatorSettings.HasSPC7110Clock) {
    S.rtc_state = 0;
    S.rtc_mode = 3;
    S.rtc_index = 0;
  }
}

// Goes further than a reset: the clock's control cells and its time are cleared too.
void SPC7110Init() {
  SPC7110Reset();
  memset(S.rtc_control, 0, sizeof S.rtc_control);
  RTCData = SRTCData();
}

// Leaves the counter in $4809/$480A alone; SPC7110DmaCountDown takes off the whole count at once.
uint8_t SPC7110ReadDecompressedByte() { return SPC7110Decompressor.ReadByte(); }

void SPC7110DmaCountDown(uint16_t count) {
  // Wraps on 16 bits: 0x0100 less 0x0180 leaves 0xFF80.
  const uint16_t counter = uint16_t((S.r480a << 8 | S.r4809) - count);
  S.r4809 = uint8_t(counter);
  S.r480a = uint8_t(counter >> 8);
}

namespace {

// The decompressor's saved fields, one way or the other: the snapshot image
// and the decompressor name them alike.
template <class To, class From>
void CopyStream(To &to, const From &from) {
  to.decomp_mode = from.decomp_mode;
  to.decomp_offset = from.decomp_offset;
  memcpy(to.decomp_buffer, from.decomp_buffer, 64);
  to.decomp_buffer_rdoffset = from.decomp_buffer_rdoffset;
  to.decomp_buffer_wroffset = from.decomp_buffer_wroffset;
  to.decomp_buffer_length = from.decomp_buffer_length;
  // Copies by the target's size, so both context arrays must have the same layout. A field added
  // to the stream needs a line here and an entry in S71Fields to be saved.
  memcpy(to.context, from.context, sizeof to.context);
  to.value = from.value;
  to.input = from.input;
  to.bits_left = from.bits_left;
  to.span = from.span;
  to.out = from.out;
  to.out1 = from.out1;
  to.inverts = from.inverts;
  to.lps = from.lps;
  memcpy(to.pixel_order, from.pixel_order, 16);
  memcpy(to.holding, from.holding, 16);
  to.holding_count = from.holding_count;
}

}  // namespace

void SPC7110PreSaveState() {
  SSPC7110SnapshotState &o = SPC7110SnapshotState;
  o.registers = S;
  // Any nonzero latch is saved as 1.
  o.registers.r4814_latch = S.r4814_latch ? 1 : 0;
  o.registers.r4815_latch = S.r4815_latch ? 1 : 0;
  CopyStream(o, SPC7110Decompressor);
}

void SPC7110PostLoadState() {
  SPC7110RestoreSnapshot();
  // Must follow the restore, since it depends on the loaded control cells. The freeze block's hook
  // calls SPC7110RestoreSnapshot directly and skips this step.
  SPC7110UpdateClock(0);
}

void SPC7110RestoreSnapshot() {
  S = SPC7110SnapshotState.registers;
  S.r4814_latch = S.r4814_latch ? 1 : 0;
  S.r4815_latch = S.r4815_latch ? 1 : 0;
  // Brings a loaded index back into the sixteen cells.
  S.rtc_index &= 15;
  // The offsets in the snapshot are replaced by ones computed for the present ROM size.
  S.dx_offset = WindowOffset(S.r4831);
  S.ex_offset = WindowOffset(S.r4832);
  S.fx_offset = WindowOffset(S.r4833);
  CopyStream(SPC7110Decompressor, SPC7110SnapshotState);
  SPC7110Decompressor.Sanitize();
}

// ---- freeze-state block "S71" --------------------------------------------------

namespace {

// The specs point into the strings in names, so both vectors must live equally long.
struct S71Table {
  std::vector<StateFieldSpec> fields;
  std::vector<std::string> names;
};

const S71Table &S71Fields() {
  // Built on the first call and never freed, so the pointers handed to the registrar stay valid.
  static S71Table *table = nullptr;
  if (table) return *table;
  table = new S71Table;
  S71Table &t = *table;
  // Growing the vector would move the strings and could break the c_str() pointers already stored.
  // The table adds 135 names, so there is room for 25 more before this number must rise.
  t.names.reserve(160);
  auto add = [&t](size_t offset, size_t size, int32_t kind, const std::string &name, uint16_t from = 6) {
    t.names.push_back(name);
    t.fields.push_back(StateFieldSpec{int32_t(offset), 0, int32_t(size), kind, from, FREEZE_STILL_CURRENT,
                                      t.names.back().c_str()});
  };
  typedef SSPC7110SnapshotState O;
// The offset counts from the start of the snapshot. The saved name is the member's own, so
// renaming a member changes the format.
#define S71_REG(F) add(offsetof(O, registers) + offsetof(SSPC7110Registers, F), sizeof(SSPC7110Registers::F), FieldInteger, #F)
  S71_REG(r4801); S71_REG(r4802); S71_REG(r4803); S71_REG(r4804); S71_REG(r4805); S71_REG(r4806);
  S71_REG(r4807); S71_REG(r4808); S71_REG(r4809); S71_REG(r480a); S71_REG(r480b); S71_REG(r480c);
  S71_REG(r4811); S71_REG(r4812); S71_REG(r4813); S71_REG(r4814); S71_REG(r4815); S71_REG(r4816);
  S71_REG(r4817); S71_REG(r4818); S71_REG(r481x); S71_REG(r4814_latch); S71_REG(r4815_latch);
  S71_REG(r4820); S71_REG(r4821); S71_REG(r4822); S71_REG(r4823); S71_REG(r4824); S71_REG(r4825);
  S71_REG(r4826); S71_REG(r4827); S71_REG(r4828); S71_REG(r4829); S71_REG(r482a); S71_REG(r482b);
  S71_REG(r482c); S71_REG(r482d); S71_REG(r482e); S71_REG(r482f); S71_REG(r4830); S71_REG(r4831);
  S71_REG(r4832); S71_REG(r4833); S71_REG(r4834); S71_REG(dx_offset); S71_REG(ex_offset);
  S71_REG(fx_offset); S71_REG(r4840); S71_REG(r4841); S71_REG(r4842); S71_REG(rtc_state);
  S71_REG(rtc_mode); S71_REG(rtc_index);
#undef S71_REG
#define S71_INT(F, V) add(offsetof(O, F), sizeof(O::F), FieldInteger, #F, V)
  S71_INT(decomp_mode, 6);
  S71_INT(decomp_offset, 6);
  add(offsetof(O, decomp_buffer), 64, FieldBytes, "decomp_buffer");
  S71_INT(decomp_buffer_rdoffset, 6);
  S71_INT(decomp_buffer_wroffset, 6);
  S71_INT(decomp_buffer_length, 6);
  for (int n = 0; n < 32; n++) {
    // Each context contributes two one-byte entries, named like context[5].index.
    const size_t at = offsetof(O, context) + size_t(n) * sizeof(CSPC7110Decompressor::Context);
    const std::string c = "context[" + std::to_string(n) + "].";
    add(at + offsetof(CSPC7110Decompressor::Context, index), 1, FieldInteger, c + "index");
    add(at + offsetof(CSPC7110Decompressor::Context, invert), 1, FieldInteger, c + "invert");
  }
  // The running stream's decoder registers, so that it continues after a load.
  S71_INT(value, 12); S71_INT(input, 12); S71_INT(bits_left, 12); S71_INT(span, 12);
  S71_INT(out, 12); S71_INT(out1, 12); S71_INT(inverts, 12); S71_INT(lps, 12);
  add(offsetof(O, pixel_order), 16, FieldBytes, "pixel_order", 12);
  add(offsetof(O, holding), 16, FieldBytes, "holding", 12);
  S71_INT(holding_count, 12);
  add(offsetof(O, registers) + offsetof(SSPC7110Registers, rtc_control), 3, FieldBytes, "rtc_control", 12);
#undef S71_INT
  return t;
}

QvlFreezeBlockRegistrar SPC7110Block([] {
  FreezeBlock b{};
  b.name = "S71", b.order = OrderS71;
  b.present = [] { return EmulatorSettings.HasSPC7110; };
  b.record = &SPC7110SnapshotState, b.record_size = sizeof SPC7110SnapshotState;
  // The first call builds the table; the second returns the same one.
  b.fields = S71Fields().fields.data(), b.field_count = int32_t(S71Fields().fields.size());
  b.pre_save = SPC7110PreSaveState;
  b.post_load = [](int) { SPC7110RestoreSnapshot(); };
  return b;
}());

}  // namespace
