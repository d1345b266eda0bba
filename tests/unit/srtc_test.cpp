// The S-RTC: its nibble protocol, and its calendar against timegm/gmtime.
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "chips/srtc.h"

namespace {

// Host seconds as the clock under test sees them. Tests move it by hand, so elapsed time is exact
// and no test has to wait.
int64_t FakeNow;
int64_t FakeClock() { return FakeNow; }

class SRTC : public ::testing::Test {
 protected:
  // The hook is swapped before SRTCInit, so host time taken from here on comes from FakeNow.
  void SetUp() override {
    saved_ = QvlHostTimeSeconds;
    QvlHostTimeSeconds = FakeClock;
    FakeNow = 1000000;
    SRTCInit();
  }
  // Puts the real clock back, since the hook is global and outlives the test.
  void TearDown() override { QvlHostTimeSeconds = saved_; }

  // Writes a date through the port: 0x0E, 0x00, then the twelve nibbles.
  static void SetDate(int year, int month, int day, int hour, int minute, int second) {
    // Years are stored as an offset from 1000, with a hundreds digit that may pass 9: 1995 gives
    // 5, 9, 9 and 2100 gives 0, 0, 11.
    const int y = year - 1000;
    // Units come before tens in each pair, while the month is one nibble from 1 to 12.
    const uint8_t n[12] = {uint8_t(second % 10), uint8_t(second / 10), uint8_t(minute % 10), uint8_t(minute / 10),
                           uint8_t(hour % 10),   uint8_t(hour / 10),   uint8_t(day % 10),    uint8_t(day / 10),
                           uint8_t(month),       uint8_t(y % 10),      uint8_t(y / 10 % 10), uint8_t(y / 100)};
    SRTCWritePort(0x0E, 0x2801);
    SRTCWritePort(0x00, 0x2801);
    for (uint8_t v : n) SRTCWritePort(v, 0x2801);
    // Ties the written date to the present fake time, so a later update counts only what the test
    // adds to FakeNow.
    RTCData.LastTime = FakeNow;
  }
  // Reverses SetDate from the stored digits rather than through the port, so looking at the time
  // does not move the read position.
  static SQvlClockTime Now() {
    const uint8_t *d = RTCData.Digits;
    return {d[1] * 10 + d[0], d[3] * 10 + d[2], d[5] * 10 + d[4], d[7] * 10 + d[6], d[8],
            1000 + d[11] * 100 + d[10] * 10 + d[9], d[12]};
  }

  int64_t (*saved_)();
};

TEST_F(SRTC, ReadSequence) {
  SetDate(1995, 7, 14, 12, 34, 56);
  SRTCWritePort(0x0D, 0x2801);
  EXPECT_EQ(SRTCReadPort(), 0x0F);
  // 56 seconds reads as 6, 5; then 34 minutes, 12 hours, day 14, month 7, year offset 995 as 5, 9,
  // 9, and weekday 5 with Sunday as 0.
  const uint8_t want[13] = {6, 5, 4, 3, 2, 1, 4, 1, 7, 5, 9, 9, 5};  // 14 July 1995 was a Friday
  for (uint8_t w : want) EXPECT_EQ(SRTCReadPort(), w);
  EXPECT_EQ(SRTCReadPort(), 0x0F);
  EXPECT_EQ(SRTCReadPort(), 0x0F) << "starts over";
  EXPECT_EQ(SRTCReadPort(), 6);
  SRTCWritePort(0x0E, 0x2801);
  EXPECT_EQ(SRTCReadPort(), 0x00) << "not in read mode";
}

TEST_F(SRTC, WritesComputeTheWeekdayAndStopAfterTwelve) {
  SetDate(2000, 0, 1, 0, 0, 0);  // month 0 counts as January for the weekday only
  EXPECT_EQ(RTCData.Digits[8], 0);
  EXPECT_EQ(RTCData.Digits[12], 6);  // 1 January 2000, a Saturday
  // The twelve nibbles fill digits 0 to 11 and the weekday is computed into digit 12, so a
  // thirteenth write that was stored would land past the date or spoil the weekday.
  SRTCWritePort(0x03, 0x2801);
  EXPECT_EQ(SRTCState.rtc_index, 13);
  EXPECT_EQ(RTCData.Digits[12], 6) << "nibbles after the twelfth are ignored";
  // A value unlike FakeNow, so a clear that took the host time would show.
  RTCData.LastTime = 77;
  SRTCWritePort(0x0E, 0x2801);
  SRTCWritePort(0x04, 0x2801);
  for (int i = 0; i < 13; i++) EXPECT_EQ(RTCData.Digits[i], 0);
  EXPECT_EQ(RTCData.LastTime, 77) << "clearing keeps the host time";
  EXPECT_EQ(SRTCState.rtc_mode, SRTC_READY);
}

TEST_F(SRTC, WeekdayOfKnownDates) {
  EXPECT_EQ(SRTCWeekday(1900, 1, 1), 1);
  EXPECT_EQ(SRTCWeekday(2026, 12, 31), 4);
  EXPECT_EQ(SRTCWeekday(1800, 0, 0), 1) << "clamped to 1900-01-01";
}

// Each case starts at 23:59:59 and adds one second, so the carry runs through every field and the
// time must end at 00:00:00. 2000 is a leap year because 400 divides it; 2100 is not.
TEST_F(SRTC, AdvancesAcrossMonthsYearsAndLeapDays) {
  struct Case {
    int year, month, day;
    uint32_t seconds;
    int wantYear, wantMonth, wantDay;
  } cases[] = {
      {2000, 2, 28, 1, 2000, 2, 29}, {2100, 2, 28, 1, 2100, 3, 1}, {1999, 12, 31, 1, 2000, 1, 1},
      {1996, 2, 28, 1, 1996, 2, 29}, {1990, 2, 28, 1, 1990, 3, 1}, {2000, 2, 29, 1, 2000, 3, 1},
  };
  for (const Case &c : cases) {
    SetDate(c.year, c.month, c.day, 23, 59, 59);
    RTCData.LastTime = FakeNow;
    FakeNow += c.seconds;
    SRTCUpdateTime();
    SQvlClockTime t = Now();
    EXPECT_EQ(t.year, c.wantYear) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(t.month, c.wantMonth) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(t.day, c.wantDay) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(t.hour * 3600 + t.minute * 60 + t.second, 0);
  }
  EXPECT_EQ(RTCData.Digits[11], 10) << "1999 became 2000 with hundreds 9 -> 10";
}

TEST_F(SRTC, RandomDatesAgainstGmtime) {
  std::mt19937 rng(1994);
  const int64_t from = 631152000;  // 1990-01-01
  const int64_t to = 3786825600;   // 2090-01-01
  for (int i = 0; i < 400; i++) {
    // Holding back 0x40000000 seconds leaves room for the largest step, 0x3FFFFFFF, so the end
    // date stays before 2090.
    int64_t start = from + int64_t(rng() % uint64_t(to - from - 0x40000000));
    // The first half takes steps of up to about 2.3 days, the second half steps of up to about 34
    // years.
    uint32_t diff = i < 200 ? rng() % 200000 : 1 + rng() % 0x3FFFFFFF;
    time_t ts = time_t(start);
    tm a;
    gmtime_r(&ts, &a);
    SetDate(a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec);
    ASSERT_EQ(RTCData.Digits[12], a.tm_wday);
    RTCData.LastTime = FakeNow;
    FakeNow += diff;
    SRTCUpdateTime();
    ts = time_t(start + diff);
    tm b;
    gmtime_r(&ts, &b);
    SQvlClockTime t = Now();
    EXPECT_EQ(t.year, b.tm_year + 1900) << start << "+" << diff;
    EXPECT_EQ(t.month, b.tm_mon + 1) << start << "+" << diff;
    EXPECT_EQ(t.day, b.tm_mday) << start << "+" << diff;
    EXPECT_EQ(t.hour, b.tm_hour);
    EXPECT_EQ(t.minute, b.tm_min);
    EXPECT_EQ(t.second, b.tm_sec);
    EXPECT_EQ(t.weekday, b.tm_wday);
  }
}

// The bulk steps against one minute at a time, out-of-range fields included.
TEST_F(SRTC, BulkAdvanceMatchesMinuteSteps) {
  std::mt19937 rng(5);
  for (int i = 0; i < 300; i++) {
    // Seconds and minutes reach 99, hours and days 39, months 0 to 15. Braces evaluate left to
    // right, so the fixed seed gives the same cases on each run and the printed index identifies
    // one.
    SQvlClockTime t{int(rng() % 100), int(rng() % 100), int(rng() % 40), int(rng() % 40),
                    int(rng() % 16),  int(1990 + rng() % 120), int(rng() % 7)};
    uint32_t diff = rng() % (i < 150 ? 5000 : 3000000);
    SQvlClockTime fast = t;
    QvlAdvanceClock(fast, diff);
    // The stepwise rules, one minute at a time.
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint64_t s = uint64_t(t.second) + diff;
    while (s >= 60) {
      s -= 60;
      // A minute of 75 is not reduced by 60: the next step sets it to 0 and carries a single hour.
      // The hour test below treats 30 the same way.
      if (++t.minute >= 60) {
        t.minute = 0;
        if (++t.hour > 23) {
          t.hour = 0;
          t.weekday = (t.weekday + 1) % 7;
          // The unsigned cast keeps the index in range for odd months: month 0 becomes 0xFFFFFFFF,
          // whose remainder by 12 is 3, so it has 30 days; month 13 wraps to index 0 and has 31.
          int len = kDays[uint32_t(t.month - 1) % 12];
          if (len == 28 && QvlIsLeapYear(t.year)) len = 29;
          // A day beyond the month's end, such as 35, also goes to 1 and moves the month on, while
          // day 0 just becomes 1.
          if (t.day >= len) {
            t.day = 1;
            if (t.month >= 12) t.month = 1, t.year++;
            else t.month++;
          } else {
            t.day++;
          }
        }
      }
    }
    t.second = int(s);
    EXPECT_TRUE(fast.second == t.second && fast.minute == t.minute && fast.hour == t.hour && fast.day == t.day &&
                fast.month == t.month && fast.year == t.year && fast.weekday == t.weekday)
        << i;
  }
}

TEST_F(SRTC, HostTimeLimits) {
  // A first start's zero record is too far in the past: it only takes the time.
  RTCData = SRTCData();
  // The gap from zero is 0x50000000 seconds, more than the largest step that the random dates show
  // being counted.
  FakeNow = 0x50000000;
  SRTCUpdateTime();
  EXPECT_EQ(RTCData.Digits[0], 0);
  EXPECT_EQ(RTCData.LastTime, 0x50000000);
  // A host clock that went back does not move the digits.
  SetDate(2001, 5, 5, 5, 5, 5);
  RTCData.LastTime = FakeNow;
  // LastTime must follow the clock backwards even though the digits stay, so that counting resumes
  // from the earlier time.
  FakeNow -= 100;
  SRTCUpdateTime();
  EXPECT_EQ(Now().second, 5);
  EXPECT_EQ(RTCData.LastTime, FakeNow);
}

TEST_F(SRTC, SnapshotRoundTrip) {
  SetDate(2010, 10, 10, 10, 10, 10);
  SRTCWritePort(0x0D, 0x2801);
  // The first read gives the 0x0F marker and the second gives digit 0, which leaves the index at
  // 1.
  SRTCReadPort();
  SRTCReadPort();
  SRTCPreSaveState();
  SSRTCState saved = SRTCSnapshot;
  SRTCData clock = RTCData;
  // Moves the live position and leaves read mode, so the checks below pass only if the snapshot is
  // really restored.
  SRTCReadPort();
  SRTCWritePort(0x0E, 0x2801);
  SRTCSnapshot = saved;
  RTCData = clock;
  FakeNow += 3;
  SRTCPostLoadState(0);
  EXPECT_EQ(SRTCState.rtc_mode, SRTC_READ);
  EXPECT_EQ(SRTCState.rtc_index, 1);
  EXPECT_EQ(Now().second, 13) << "the loaded clock moves on by the time since";
  // An index far beyond the thirteen digits must not be used as it stands; loading turns it into
  // -1.
  SRTCSnapshot.rtc_index = 999;
  SRTCPostLoadState(0);
  EXPECT_EQ(SRTCState.rtc_index, -1);
}

}  // namespace
