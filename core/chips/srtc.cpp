// The S-RTC: a nibble port protocol over the clock record, advanced by the
// host seconds elapsed since its last update.
#include "chips/srtc.h"
#include <ctime>
#include "cart/cartridge.h"
#include "chips/spc7110.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/freeze_format.h"

// Keeps a calendar clock as 13 decimal cells in RTCData and lets the program read or set them one
// nibble at a time. The port functions run a small state machine in SRTCState, whose mode decides
// what a nibble means and whose index walks the cells. Time does not tick by itself:
// SRTCUpdateTime decodes the cells, adds the host seconds since LastTime and encodes them again.
// The end of the code registers the port state and the clock record as two separate freeze-state
// blocks.
SSRTCState SRTCState;
SSRTCState SRTCSnapshot;

static int64_t HostTimeNow() { return int64_t(time(nullptr)); }
int64_t (*QvlHostTimeSeconds)() = HostTimeNow;

bool QvlIsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

namespace {

const uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

void StepDay(SQvlClockTime &t) {
  t.weekday = (t.weekday + 1) % 7;
  // The unsigned remainder keeps the index inside the table for a month of 0 too: 4294967295 % 12
  // is 3, so it gets 30 days.
  int length = kMonthDays[uint32_t(t.month - 1) % 12];
  if (length == 28 && QvlIsLeapYear(t.year)) length = 29;
  // A day already past the end of its month, such as 35, also rolls over to 1.
  if (t.day >= length) {
    t.day = 1;
    if (t.month >= 12) {
      t.month = 1;
      t.year++;
    } else {
      t.month++;
    }
  } else {
    t.day++;
  }
}
void StepHour(SQvlClockTime &t) {
  if (++t.hour > 23) {
    t.hour = 0;
    StepDay(t);
  }
}
void StepMinute(SQvlClockTime &t) {
  if (++t.minute >= 60) {
    t.minute = 0;
    StepHour(t);
  }
}

SQvlClockTime Decode() {
  const uint8_t *d = RTCData.Digits;
  SQvlClockTime t;
  t.second = d[1] * 10 + d[0];
  t.minute = d[3] * 10 + d[2];
  t.hour = d[5] * 10 + d[4];
  t.day = d[7] * 10 + d[6];
  t.month = d[8];
  // The hundreds cell counts from 1000 and may exceed 9: the year 2024 is stored as 10, 2, 4 in
  // cells 11, 10 and 9.
  t.year = 1000 + d[11] * 100 + d[10] * 10 + d[9];
  t.weekday = d[12];
  return t;
}

void Encode(const SQvlClockTime &t) {
  uint8_t *d = RTCData.Digits;
  d[0] = uint8_t(t.second % 10);
  d[1] = uint8_t(t.second / 10);
  d[2] = uint8_t(t.minute % 10);
  d[3] = uint8_t(t.minute / 10);
  d[4] = uint8_t(t.hour % 10);
  d[5] = uint8_t(t.hour / 10);
  d[6] = uint8_t(t.day % 10);
  d[7] = uint8_t(t.day / 10);
  d[8] = uint8_t(t.month);
  int y = t.year - 1000;
  d[9] = uint8_t(y % 10);
  d[10] = uint8_t((y / 10) % 10);
  d[11] = uint8_t(y / 100);
  d[12] = uint8_t(t.weekday % 7);
}

}  // namespace

// Whole hours and days are taken in bulk once the minute and the hour stand
// at 0, which gives what stepping one minute at a time gives.
void QvlAdvanceClock(SQvlClockTime &t, uint32_t seconds) {
  uint64_t s = uint64_t(uint32_t(t.second)) + seconds;
  uint64_t minutes = s / 60;
  t.second = int32_t(s % 60);
  // Steps single minutes up to midnight, or up to a full hour with 60 or more minutes left.
  // 10:58:30 plus 7400 seconds has 123 minutes to go: two steps reach 11:00, two hours reach
  // 13:00, and the last minute gives 13:01:50.
  while (minutes && !(t.minute == 0 && t.hour == 0)) {
    StepMinute(t);
    minutes--;
    if (t.minute == 0 && minutes >= 60) break;
  }
  if (t.minute == 0) {
    uint64_t hours = minutes / 60;
    minutes %= 60;
    // The hour has to reach 0 before days are taken whole, so that the remaining 0-23 hours cannot
    // cross midnight.
    while (hours && t.hour != 0) {
      StepHour(t);
      hours--;
    }
    for (uint64_t d = hours / 24; d; d--) StepDay(t);
    for (uint64_t h = hours % 24; h; h--) StepHour(t);
  }
  for (; minutes; minutes--) StepMinute(t);
}

void SRTCUpdateTime() {
  const int64_t now = QvlHostTimeSeconds();
  const int64_t diff = now - RTCData.LastTime;
  // A host clock set back, or a jump of more than about 34 years, leaves the cells as they are;
  // LastTime still moves, so counting resumes from the new host time.
  if (diff >= 1 && diff <= 0x3FFFFFFF) {
    SQvlClockTime t = Decode();
    QvlAdvanceClock(t, uint32_t(diff));
    Encode(t);
  }
  RTCData.LastTime = now;
}

int SRTCWeekday(int year, int month, int day) {
  static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (year < 1900) year = 1900;
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  if (day < 1) day = 1;
  if (day > 31) day = 31;
  int64_t days = 0;
  for (int y = 1900; y < year; y++) days += QvlIsLeapYear(y) ? 366 : 365;
  days += kBefore[month - 1];
  if (month > 2 && QvlIsLeapYear(year)) days++;
  days += day - 1;
  // 1 January 1900 was a Monday, so adding 1 makes Sunday 0. For 1 March 2000, days is 36584 and
  // the result 3, a Wednesday.
  return int((days + 1) % 7);
}

uint8_t SRTCReadPort() {
  SSRTCState &s = SRTCState;
  if (s.rtc_mode != SRTC_READ) return 0x00;
  if (s.rtc_index < 0) {
    // Within a read sequence the port updates the clock only here, before the first digit, so a
    // carry cannot fall between two digit reads.
    SRTCUpdateTime();
    s.rtc_index = 0;
    return 0x0F;
  }
  if (s.rtc_index <= 12) return RTCData.Digits[s.rtc_index++];
  s.rtc_index = -1;
  return 0x0F;
}

void SRTCWritePort(uint8_t value, uint16_t address) {
  if (address != 0x2801) return;
  SSRTCState &s = SRTCState;
  uint8_t *d = RTCData.Digits;
  const uint8_t n = value & 0x0F;
  if (n == 0x0D) {
    s.rtc_mode = SRTC_READ;
    s.rtc_index = -1;
    return;
  }
  if (n == 0x0E) {
    s.rtc_mode = SRTC_COMMAND;
    return;
  }
  // Nibbles 0x0D to 0x0F are dealt with before the mode is looked at, so a cell can be written
  // with 0-12 only, which still covers every month.
  if (n == 0x0F) return;
  if (s.rtc_mode == SRTC_WRITE) {
    if (s.rtc_index >= 0 && s.rtc_index <= 11) {
      d[s.rtc_index++] = n;
      // The twelfth digit completes the date, so the weekday cell is computed, not written by the
      // program. Index 13 then makes further digits be ignored.
      if (s.rtc_index == 12) {
        d[12] = uint8_t(SRTCWeekday(1000 + 100 * d[11] + 10 * d[10] + d[9], d[8], 10 * d[7] + d[6]));
        s.rtc_index = 13;
      }
    }
  } else if (s.rtc_mode == SRTC_COMMAND) {
    if (n == 0) {
      s.rtc_mode = SRTC_WRITE;
      s.rtc_index = 0;
    } else if (n == 4) {
      s.rtc_mode = SRTC_READY;
      s.rtc_index = -1;
      for (int i = 0; i < 13; i++) d[i] = 0;
    } else {
      s.rtc_mode = SRTC_READY;
    }
  }
}

void SRTCReset() {
  SRTCState.rtc_mode = SRTC_READ;
  SRTCState.rtc_index = -1;
  SRTCUpdateTime();
}

void SRTCInit() {
  SRTCReset();
  // Comes after the reset, so the whole record, LastTime included, ends at its initial values.
  RTCData = SRTCData();
}

void SRTCPreSaveState() { SRTCSnapshot = SRTCState; }

void SRTCPostLoadState(int version) {
  SRTCRestoreSnapshot(version);
  SRTCUpdateTime();
}

void SRTCRestoreSnapshot(int) {
  SRTCState = SRTCSnapshot;
  // Values from a file: a mode the port knows, an index it can use.
  if (SRTCState.rtc_mode < SRTC_READY || SRTCState.rtc_mode > SRTC_WRITE) SRTCState.rtc_mode = SRTC_READY;
  if (SRTCState.rtc_index < -1 || SRTCState.rtc_index > 13) SRTCState.rtc_index = -1;
}

// ---- freeze-state blocks "SRT" and "CLK" --------------------------------------

namespace {

const StateFieldSpec SRTCFields[] = {QVL_INT(SSRTCState, rtc_mode), QVL_INT(SSRTCState, rtc_index)};

QvlFreezeBlockRegistrar SRTCBlock([] {
  FreezeBlock b{};
  b.name = "SRT", b.order = OrderSRT;
  b.present = [] { return EmulatorSettings.HasSRTC; };
  b.record = &SRTCSnapshot, b.record_size = sizeof SRTCSnapshot;
  b.fields = SRTCFields, b.field_count = QVL_FIELD_COUNT(SRTCFields);
  b.pre_save = SRTCPreSaveState;
  b.post_load = SRTCRestoreSnapshot;
  return b;
}());

// The clock record as the ".rtc" file holds it; the clocks move on once it is back.
uint8_t ClockBytes[QVL_RTC_FILE_BYTES];

QvlFreezeBlockRegistrar ClockBlock([] {
  FreezeBlock b{};
  b.name = "CLK", b.order = OrderCLK;
  b.present = [] { return EmulatorSettings.HasSRTC || EmulatorSettings.HasSPC7110Clock; };
  b.raw = [] { return ClockBytes; };
  b.raw_size = QVL_RTC_FILE_BYTES;
  b.pre_save = [] { QvlPackRTCData(RTCData, ClockBytes); };
  b.post_load = [](int) {
    // The record must be back before the updates: SRTCUpdateTime advances RTCData in place, and
    // unpacking afterwards would undo that.
    QvlUnpackRTCData(ClockBytes, RTCData);
    if (EmulatorSettings.HasSRTC) SRTCUpdateTime();
    if (EmulatorSettings.HasSPC7110Clock) SPC7110UpdateClock(0);
  };
  return b;
}());

}  // namespace
