// The delivered start: the launcher runs the start-up script through the
// ARexx interpreter, whose "WBRun Start-Quorvel" starts the icon's program.
#include "launcher_fixture.h"

#ifdef QVL_HAVE_GUI_LOGIC
#include "gui/gui.h"
#endif

using namespace launchertest;

namespace {

// The start-up script in the program directory: written by the options
// window's own writer where that is built, else its four lines as they are.
void WriteStartupScript(const std::string &dir) {
#ifdef QVL_HAVE_GUI_LOGIC
  // The change of directory happens in a forked child, so the test process keeps its own. Leaving
  // by _exit skips the exit handlers and stdio buffers the child inherited.
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(1);
    ::WriteStartupScript();
    _exit(0);
  }
  ASSERT_EQ(WaitBounded(pid, 10), 0);
#else
  WriteText(dir + "/runquorvel.arexx",
            "/* arexx script for run Quorvel on live for GUI-Quorvel*/\n"
            "/*run Quorvel on live for GUI-Quorvel*/\n"
            "ADDRESS COMMAND 'WBRun Start-Quorvel'\n\n");
#endif
  ASSERT_TRUE(Exists(dir + "/runquorvel.arexx"));
}

TEST(StartupScript, DefaultToolTypesRunTheScriptInTheBackground) {
  Installed in;
  WriteStartupScript(in.dir);
  WriteText(in.dir + "/Start-Quorvel.info.txt", "DEFAULTTOOL=logargv\nNORMAL_WINSIZE\n");
  // No icon at all: "run >NIL: rx runquorvel.arexx" in the program directory.
  EXPECT_EQ(in.Run(), 0);
  // The script runs in the background, so Run may return before the program has started. "end"
  // closes the stub's start record, so once it is there Starts can read a whole record.
  ASSERT_TRUE(in.WaitForLog("end")) << "the options window's stand-in never started";
  auto starts = in.Starts();
  ASSERT_EQ(starts.size(), 1u);
  // The three entries are the program name, its one argument and the cwd line.
  ASSERT_EQ(starts[0].size(), 3u);
  EXPECT_EQ(Base(starts[0][0]), "logargv");
  EXPECT_EQ(starts[0][1], "Start-Quorvel") << "the icon is the program's argument, as from the desktop";
  EXPECT_EQ(starts[0][2], "cwd=" + in.dir);
}

TEST(StartupScript, InTheForegroundAndWaitingForTheWindowsPort) {
  Installed in;
  WriteStartupScript(in.dir);
  WriteText(in.dir + "/Start-Quorvel.info.txt", "DEFAULTTOOL=logargv\n");
  in.Icon("SPLASHCMD=rx runquorvel.arexx\nWAITFORPORT=QUORVELGUI\nTIMEOUT=15\n");
  in.env["QVL_STUB_PORT"] = "QUORVELGUI";
  // The stub logs its record before it sleeps these 200 ms and adds the port. Once the port exists
  // the record is therefore complete, and no WaitForLog is needed.
  in.env["QVL_STUB_PORT_AFTER_MS"] = "200";
  in.env["QVL_STUB_PORT_HOLD_MS"] = "8000";
  EXPECT_EQ(in.Run({}, 30), 0);
  auto starts = in.Starts();
  ASSERT_EQ(starts.size(), 1u) << "the port came from the started program";
  EXPECT_EQ(starts[0][1], "Start-Quorvel");
}

TEST(StartupScript, WBRunStartsAToolItself) {
  Installed in;
  std::string program = in.dir + "/WBRun";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(in.dir.c_str()) != 0) _exit(126);
    // WBRun is executed directly here, not through in.Run, so the child sets the log path itself.
    setenv("QVL_STUB_LOG", in.log.c_str(), 1);
    execl(program.c_str(), program.c_str(), "LOGARGV", (char *)nullptr);
    _exit(127);
  }
  EXPECT_EQ(WaitBounded(pid, 10), 0);
  ASSERT_TRUE(in.WaitForLog("end"));
  auto starts = in.Starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].size(), 2u) << "no arguments";
  EXPECT_EQ(Base(starts[0][0]), "logargv") << "found without regard to case";
}

TEST(StartupScript, WBRunFailures) {
  Installed in;
  WriteText(in.dir + "/NoTool.info.txt", "NORMAL_WINSIZE\n");
  // The cases are no argument, a name without an icon, and an icon that has no DEFAULTTOOL.
  struct Case {
    std::vector<std::string> args;
  } cases[] = {{{}}, {{"Missing"}}, {{"NoTool"}}};
  for (const Case &c : cases) {
    std::vector<char *> argv;
    std::string program = in.dir + "/WBRun";
    argv.push_back(const_cast<char *>(program.c_str()));
    for (auto &a : c.args) argv.push_back(const_cast<char *>(a.c_str()));
    // execv needs the null end mark. The pointers stay valid because program and c.args outlive
    // the call.
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(in.dir.c_str()) != 0) _exit(126);
      freopen("/dev/null", "w", stderr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    // 20 differs from the child's own 126 and 127, so a match shows that WBRun ran and refused.
    EXPECT_EQ(WaitBounded(pid, 10), 20) << (c.args.empty() ? "no icon" : c.args[0]);
  }
}

}  // namespace
