// Messages, the usage text and the crosshair texts.
#include "fe_fixture.h"
#include <sys/wait.h>

#include "ppu/ppu.h"

TEST(Messages, PrintedWholeShownCut) {
  EmulatorSettings.MessageDisplayTime = 120;
  std::string text(200, 'm');
  testing::internal::CaptureStdout();
  QvlShowMessage(MSG_INFO, 0, text.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text + "\n");
  EXPECT_EQ(strlen(MessageText), 108u);
}

TEST(Messages, UsageTextIs134Lines) {
  EXPECT_EXIT(
      {
        QvlPrintUsage();
      },
      ::testing::ExitedWithCode(1), "");
  // The text itself goes to standard output; count it in a child.
  testing::internal::CaptureStdout();
  if (fork() == 0) QvlPrintUsage();
  int status;
  wait(&status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 134);
  EXPECT_NE(out.find("-frametime <num>                Microseconds per frame"), std::string::npos);
  EXPECT_NE(out.find("\n-fragmentsize                   Sound playback"), std::string::npos);
}

TEST(Crosshairs, Specifications) {
  struct Case {
    const char *text;
    const char *stderrText;
  };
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
