// Messages, the usage text and the crosshair texts.
#include "fe_fixture.h"
#include <sys/wait.h>

#include "ppu/ppu.h"

// Checks what the front end prints: messages, the usage text and the errors for crosshair
// specifications. The tests capture a standard stream around the call and examine the text. The
// usage function ends its process, so it runs only in child processes.
TEST(Messages, PrintedWholeShownCut) {
  EmulatorSettings.MessageDisplayTime = 120;
  std::string text(200, 'm');
  testing::internal::CaptureStdout();
  QvlShowMessage(MSG_INFO, 0, text.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text + "\n");
  // Only the stored copy is cut, from 200 characters to 108.
  EXPECT_EQ(strlen(MessageText), 108u);
}

TEST(Messages, UsageTextEndsWithTheKeys) {
  // EXPECT_EXIT matches its pattern against standard error, so the empty pattern leaves only the
  // exit code 1 checked.
  EXPECT_EXIT(
      {
        QvlPrintUsage();
      },
      ::testing::ExitedWithCode(1), "");
  // The text itself goes to standard output; count it in a child.
  testing::internal::CaptureStdout();
  // The child inherits the redirected output and leaves through the exit inside QvlPrintUsage, so
  // it never goes on to the checks below.
  if (fork() == 0) QvlPrintUsage();
  int status;
  // Without waiting, the capture could be read before the child has written it all.
  wait(&status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 156);
  const size_t keys = out.find("\nKeys while a game runs:\n");
  ASSERT_NE(keys, std::string::npos);
  for (const char *line : {"  F1                            Reset\n",
                           "  Left Alt+Return               Full screen on/off\n",
                           "  Joypad 1                      Cursor keys, Return Start, Space Select,\n",
                           "  Home / End                    Super Scope pause / aim off screen\n"})
    EXPECT_NE(out.find(line, keys), std::string::npos) << line;
  EXPECT_NE(out.find("-frametime <num>                Microseconds per frame"), std::string::npos);
  EXPECT_NE(out.find("\n-fragmentsize                   Sound playback"), std::string::npos);
}

TEST(Crosshairs, Specifications) {
  struct Case {
    const char *text;
    const char *stderrText;
  };
  // An empty second string means accepted without a message: 31 is the last number taken here, 32
  // the first refused.
  const Case cases[] = {{"2", ""},
                        {"31", ""},
                        {"32", "Invalid crosshair spec '32'.\n"},
                        {"99", "Invalid crosshair spec '99'.\n"},
                        {"White/Black", ""},
                        {"5 tRed/Black", ""},
                        {"5 White", "Invalid crosshair spec '5 White.'\n"},
                        {"5 White/", "Invalid crosshair spec '5 White/.'\n"},
                        {"5 White/Black!", "Invalid crosshair spec '5 White/Black!'.\n"}};
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    QvlParseCrosshairSpec(0, c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.text;
  }
  std::string longName = "\"" + std::string(2000, 'f') + "\"";
  testing::internal::CaptureStderr();
  QvlParseCrosshairSpec(0, longName.c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
}
