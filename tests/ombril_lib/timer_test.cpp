// Ombril's timer lists, frame timers, time helpers and controller words on an
// injected clock (and an injected sleep, so nothing waits).
#include <gtest/gtest.h>

#include <vector>

#include "es_state.h"
#include "platform/joyport.h"

namespace {
uint64_t g_now;
std::vector<uint64_t> g_sleeps;
uint64_t Clock() { return g_now; }
void Sleep(uint64_t us) { g_sleeps.push_back(us); }

std::vector<int> g_fired;
void Fire(int value) { g_fired.push_back(value); }

class OmbrilTimerList : public testing::Test {
 protected:
  void SetUp() override {
    g_now = 5'000'000;
    g_sleeps.clear();
    g_fired.clear();
    QvlTimerSetClock(Clock);
    QvlTimerSetSleep(Sleep);
    esTimerClear(esTimers.eglHead);
    esTimerClear(esGlut.head);
    esTimers.initEGLtimer = 0;
    esTimers.ESanimate = 0;
    esGlut.initGLUtimer = 0;
    esGlut.animate = 0;
    esLib.startMicros = 0;
  }
  void TearDown() override {
    esTimerClear(esTimers.eglHead);
    esTimerClear(esGlut.head);
    QvlTimerSetClock(nullptr);
    QvlTimerSetSleep(nullptr);
  }
};
}  // namespace

TEST_F(OmbrilTimerList, OlderOfTwoDueTimersFiresFirstAndDueNowWaits) {
  esTimerFunc(nullptr, 10, Fire, 1);
  esTimerFunc(nullptr, 10, Fire, 2);
  EXPECT_EQ(esTimers.ESanimate, 1);
  g_now += 10'000;  // exactly due: not yet
  esRunTimers();
  EXPECT_TRUE(g_fired.empty());
  g_now += 1'000;
  esRunTimers();
  EXPECT_EQ(g_fired, std::vector<int>{1});
  esRunTimers();
  EXPECT_EQ(g_fired, (std::vector<int>{1, 2}));
  esRunTimers();  // list empty now
  EXPECT_EQ(esTimers.eglHead, nullptr);
}

TEST_F(OmbrilTimerList, DispatchSleepsUntilTheNextDueTime) {
  esTimerFunc(nullptr, 300, Fire, 1);
  esRunTimers();
  ASSERT_EQ(g_sleeps.size(), 1u);
  EXPECT_EQ(g_sleeps[0], 300'000u);
  // A requested frame does not wait.
  esPostRedisplay();
  esRunTimers();
  EXPECT_EQ(g_sleeps.size(), 1u);
  // Without timers, the wait is 10 microseconds unless a frame is requested.
  esTimerClear(esTimers.eglHead);
  esTimers.initEGLtimer = 0;
  esTimerWait();
  EXPECT_EQ(g_sleeps.back(), 10u);
}

TEST_F(OmbrilTimerList, RepeatingTimerRequestsFrames) {
  esRedisplayTimer(20);
  g_now += 21'000;
  esRunTimers();
  EXPECT_EQ(esTimers.initEGLtimer, 1);
  ASSERT_NE(esTimers.eglHead, nullptr);
  EXPECT_EQ(esTimers.eglHead->due, int64_t(g_now / 1000) + 20);
}

TEST_F(OmbrilTimerList, FrameTimerRearmsAtItsRateAndRefusesZero) {
  esSetFrameRate(50);
  esSetFrameRate(0);  // refused: would divide by zero
  esSetFrameRate(-3);
  EXPECT_EQ(esTimers.eglRate, 50);
  esFrameTimer(0);
  ASSERT_NE(esTimers.eglHead, nullptr);
  EXPECT_EQ(esTimers.eglHead->due, int64_t(g_now / 1000) + 20);
  EXPECT_EQ(esTimers.eglHead->value, 1);
  EXPECT_EQ(esTimers.initEGLtimer, 1);
  esTimers.initEGLtimer = 0;
  g_now += 21'000;
  esRunTimers();  // fires esFrameTimer(1), which re-arms with 2
  ASSERT_NE(esTimers.eglHead, nullptr);
  EXPECT_EQ(esTimers.eglHead->value, 2);
  EXPECT_EQ(esTimers.eglHead->next, nullptr);
  EXPECT_EQ(esTimers.eglHead->due, int64_t(g_now / 1000) + 20);

  glutSetFrameRate(0);
  EXPECT_GT(esTimers.glutRate, 0);
  glutSetFrameRate(25);
  glutFrameTimer(0);
  ASSERT_NE(esGlut.head, nullptr);
  EXPECT_EQ(esGlut.head->due, int64_t(g_now / 1000) + 40);
  EXPECT_EQ(esGlut.initGLUtimer, 1);
  EXPECT_EQ(esGlut.animate, 1);
}

TEST_F(OmbrilTimerList, ClockReadingsPastThirtyTwoBits) {
  // 30 days of uptime: more milliseconds than a signed 32-bit count holds.
  g_now = 30ull * 86400 * 1000000 + 123456;
  EXPECT_EQ(esTimeOfDayMillis(), 30ull * 86400 * 1000 + 123);
  EXPECT_EQ(esTimeOfDayMicros(), g_now);
  EXPECT_EQ(esGet(700), int64_t(esTimeOfDayMillis()));
  EXPECT_EQ(esGet(1), 0);
  esTimerFunc(nullptr, 5, Fire, 7);
  g_now += 6000;
  esRunTimers();
  EXPECT_EQ(g_fired, std::vector<int>{7});
  // The E-clock's high word counts 2^32 ticks: 6055 s is 4295289845 ticks,
  // past 2^32, and reads back as exactly 6055 s.
  g_now = 6055ull * 1000000;
  QvlEClockVal v;
  QvlTimerReadEClock(v);
  EXPECT_EQ(v.Hi, 1u);
  EXPECT_EQ(v.Lo, uint32_t(6055ull * kQvlEClockFrequency));
  EXPECT_DOUBLE_EQ(esEClockSeconds(), 6055.0);
}

TEST_F(OmbrilTimerList, GlutTimersCountFromTheTimerStart) {
  esLib.startMicros = g_now;
  glutTimerFunc(nullptr, 100, Fire, 3);
  EXPECT_EQ(glutGet(700), 0);
  g_now += 150'000;
  EXPECT_EQ(glutGet(700), 150);
  esTimerDispatch(esGlut.head, esTimerMillis(), &esGlut.initGLUtimer);
  EXPECT_EQ(g_fired, std::vector<int>{3});
}

TEST(OmbrilControllers, JoyPortBitsAndThePoll) {
  // Up and right with the first button: 8 + 1 as the directions, red pressed.
  const uint32_t s = QvlJoyPortState(false, 20000, -20000, 0, 1);
  EXPECT_EQ(s & JP_TYPE_MASK, JP_TYPE_JOYSTK);
  EXPECT_EQ(s & 0xFF, 9u);
  EXPECT_TRUE(s & JPF_BUTTON_RED);
  EXPECT_EQ(QvlJoyPortState(true, 0, 0, 0x04 /* hat down */, 0x40) & (JP_TYPE_MASK | 0xFF | JPF_BUTTON_FORWARD),
            JP_TYPE_GAMECTLR | JPF_JOY_DOWN | JPF_BUTTON_FORWARD);
  // No joysticks under the dummy driver: no callback, nothing printed.
  setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
  esLib.lowlevel = QvlJoyPortOpen();
  esLib.keysdebug = 1;
  static int calls;
  ESContext ctx{};
  ctx.esJoystickFunc = [](ESContext *, unsigned char, int, int) { ++calls; };
  testing::internal::CaptureStdout();
  if (QvlReadJoyPort(0) == JP_TYPE_NOTAVAIL) esPollControllers(&ctx);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(calls, 0);
  esLib.keysdebug = 0;
}
