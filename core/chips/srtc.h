// The S-RTC clock chip ($2800 read, $2801 write) and the calendar stepping it
// shares with the SPC7110 clock; the clock record RTCData is the cartridge
// code's (it also reads and writes the ".rtc" file).
#pragma once
#include <cstdint>
#include "cart/cartridge.h"

enum { SRTC_READY = 0, SRTC_COMMAND = 1, SRTC_READ = 2, SRTC_WRITE = 3 };

struct SSRTCState {
  int32_t rtc_mode;
  int32_t rtc_index;  // -1: before the first read, or no write sequence open
};
extern SSRTCState SRTCState;
// The copy the freeze state carries (block "SRT").
extern SSRTCState SRTCSnapshot;

// The host clock in seconds; tests may point it elsewhere.
extern int64_t (*QvlHostTimeSeconds)();

uint8_t SRTCReadPort();
void SRTCWritePort(uint8_t value, uint16_t address);
void SRTCUpdateTime();
int SRTCWeekday(int year, int month, int day);
void SRTCInit();
void SRTCReset();
void SRTCPreSaveState();
void SRTCPostLoadState(int version);
// The snapshot copy made live, without the clock update (the clock record
// may not be back yet).
void SRTCRestoreSnapshot(int version);

// A broken-down date and time as the clocks keep it.
struct SQvlClockTime {
  int32_t second, minute, hour, day, month, year, weekday;
};
bool QvlIsLeapYear(int32_t year);
// Advances t by seconds, minute by minute in effect: a field out of its range
// is carried as the step-by-step rules carry it; months outside 1-12 use
// the lengths of positions (month - 1) mod 12 taken unsigned.
void QvlAdvanceClock(SQvlClockTime &t, uint32_t seconds);
