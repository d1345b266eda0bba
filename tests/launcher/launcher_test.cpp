// The launcher: tool types, the command it builds, the port names, and the
// program itself on installed fixtures.
#include "launcher/launcher.h"
#include "launcher_fixture.h"
#include "platform/ports.h"
#include "platform/tooltypes.h"

#include <sys/resource.h>

#include <algorithm>

using namespace launchertest;

namespace {

// The failed Load leaves icon without entries, so the first ReadSettings shows the built-in
// defaults, with 0x80000 being 524288 bytes. Load is given the path without its ending: "/icon"
// reads the icon.info.txt written below.
TEST(LauncherSettings, ToolTypesOverTheDefaults) {
  Installed in;
  platform::ToolTypes icon;
  EXPECT_FALSE(icon.Load(in.dir + "/none"));
  launcher::LauncherSettings d = launcher::ReadSettings(icon);
  EXPECT_EQ(d.currentDir, "PROGDIR:");
  EXPECT_EQ(d.splashCmd, "run >NIL: rx runquorvel.arexx");
  EXPECT_EQ(d.waitForPort, "");
  EXPECT_EQ(d.timeout, 2);
  EXPECT_EQ(d.stackSize, 0x80000);

  // Two rules of the format are covered in passing: a line starting with a semicolon is skipped,
  // and a key matches in any case, as waitforport does.
  WriteText(in.dir + "/icon.info.txt",
            "; the launcher's icon\nCURRENTDIR=SYS:games\nSPLASHCMD=run %s >NIL:\nwaitforport=QUORVEL\n"
            "TIMEOUT=7\nSTACKSIZE=1048576\n");
  ASSERT_TRUE(icon.Load(in.dir + "/icon"));
  launcher::LauncherSettings s = launcher::ReadSettings(icon);
  EXPECT_EQ(s.currentDir, "SYS:games");
  EXPECT_EQ(s.splashCmd, "run %s >NIL:");
  EXPECT_EQ(s.waitForPort, "QUORVEL");
  EXPECT_EQ(s.timeout, 7);
  EXPECT_EQ(s.stackSize, 1048576);

  // The same icon object is loaded again. Text that is no number, and a key without a value, give
  // the defaults 2 and 0x80000, not the 7 and 1048576 of the load before.
  WriteText(in.dir + "/icon.info.txt", "TIMEOUT=soon\nSTACKSIZE\n");
  ASSERT_TRUE(icon.Load(in.dir + "/icon"));
  s = launcher::ReadSettings(icon);
  EXPECT_EQ(s.timeout, 2);
  EXPECT_EQ(s.stackSize, 0x80000);

  // A huge TIMEOUT is a day, so counting its ticks cannot overflow.
  for (const char *t : {"99999999999999999999999", "9223372036854775807", "86401"}) {
    WriteText(in.dir + "/icon.info.txt", std::string("TIMEOUT=") + t + "\n");
    ASSERT_TRUE(icon.Load(in.dir + "/icon"));
    EXPECT_EQ(launcher::ReadSettings(icon).timeout, 86400) << t;
  }
  // One below nothing waits for nothing.
  for (const char *t : {"-5", "-99999999999999999999999"}) {
    WriteText(in.dir + "/icon.info.txt", std::string("TIMEOUT=") + t + "\n");
    ASSERT_TRUE(icon.Load(in.dir + "/icon"));
    EXPECT_EQ(launcher::ReadSettings(icon).timeout, 0) << t;
  }
}

// Reduces the words to their text. ParseCommand needs the full CommandWord, because quoted and
// substituted words are treated differently there although their text may be the same.
std::vector<std::string> Words(const std::string &tmpl, const std::string &arg, bool *ok = nullptr) {
  std::vector<launcher::CommandWord> words;
  bool built = launcher::BuildCommand(tmpl, arg, &words);
  if (ok) *ok = built;
  std::vector<std::string> out;
  for (auto &w : words) out.push_back(w.text);
  return out;
}

// The template is split into words before the argument goes in, so blanks, quotes and stars inside
// the argument keep their place in one word. An empty argument makes an unquoted %s vanish, while
// a quoted one leaves an empty word. Within template quotes a star escapes the next character: *"
// gives a quote and ** gives one star.
TEST(LauncherCommand, TheArgumentIsOneWordAsItStands) {
  using V = std::vector<std::string>;
  struct Case {
    const char *tmpl, *arg;
    V words;
  } cases[] = {
      {"run %s", "x", {"run", "x"}},
      {"run %s", "", {"run"}},
      {"prog %s", "a b", {"prog", "a b"}},
      {"prog \"%s\"", "a \"b\" c", {"prog", "a \"b\" c"}},
      {"prog %s", "x\"; rm -rf ~; echo \"y", {"prog", "x\"; rm -rf ~; echo \"y"}},
      {"prog %s tail", "$(id) `id` *N", {"prog", "$(id) `id` *N", "tail"}},
      {"prog --file=%s.cfg", "my rom", {"prog", "--file=my rom.cfg"}},
      {"prog \"\"", "", {"prog", ""}},
      {"prog \"%s\"", "", {"prog", ""}},
      // Only the first %s takes the argument; no other conversion reads one.
      {"prog %s %s %d %%s", "x", {"prog", "x", "%s", "%d", "%s"}},
      {"prog \"a*\"b\" \"c**\"", "", {"prog", "a\"b", "c*"}},
      {"  prog\t x  ", "", {"prog", "x"}},
  };
  for (const Case &c : cases) {
    bool ok;
    EXPECT_EQ(Words(c.tmpl, c.arg, &ok), c.words) << c.tmpl << " with " << c.arg;
    EXPECT_TRUE(ok) << c.tmpl;
  }
  bool ok;
  Words("prog \"open", "", &ok);
  EXPECT_FALSE(ok) << "a quote left open";
  // "prog " takes 5 bytes, so 1019 more make 1024 and are refused, while 1018 make 1023 and leave
  // room for the zero in 1024.
  Words("prog %s", std::string(1019, 'a'), &ok);
  EXPECT_FALSE(ok) << "1024 bytes with the terminating zero do not fit";
  Words("prog %s", std::string(1018, 'a'), &ok);
  EXPECT_TRUE(ok);
}

// Uses EXPECT, since the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failure the caller still gets a ParsedCommand to compare.
launcher::ParsedCommand Parse(const std::string &tmpl, const std::string &arg = "") {
  std::vector<launcher::CommandWord> words;
  launcher::ParsedCommand cmd;
  EXPECT_TRUE(launcher::BuildCommand(tmpl, arg, &words));
  EXPECT_TRUE(launcher::ParseCommand(words, &cmd)) << tmpl;
  return cmd;
}

TEST(LauncherCommand, RunRedirectionsAndTheARexxInterpreter) {
  using V = std::vector<std::string>;
  launcher::ParsedCommand c = Parse("run >NIL: rx runquorvel.arexx");
  EXPECT_TRUE(c.background);
  EXPECT_EQ(c.output, "NIL:");
  EXPECT_EQ(c.argv, (V{"regina", "./runquorvel.arexx"}));
  // A relative script name gets "./" in front, so a script called "-v" reaches regina as a file
  // and not as an option. An absolute path needs no prefix and stays as it is.
  c = Parse("rx %s -x", "-v");
  EXPECT_EQ(c.argv, (V{"regina", "./-v", "-x"}));
  c = Parse("rx /abs/script.rexx");
  EXPECT_EQ(c.argv, (V{"regina", "/abs/script.rexx"}));

  // Redirections count up to the first plain argument. After "arg", a word that starts with > is
  // passed on to the program.
  c = Parse("prog >>log.txt <in arg >notaredirection");
  EXPECT_FALSE(c.background);
  EXPECT_EQ(c.output, "log.txt");
  EXPECT_TRUE(c.append);
  EXPECT_EQ(c.input, "in");
  EXPECT_EQ(c.argv, (V{"prog", "arg", ">notaredirection"}));

  // Nothing of the argument is "run" or a redirection.
  c = Parse("%s %s", "run");
  EXPECT_FALSE(c.background);
  EXPECT_EQ(c.argv, (V{"run", "%s"}));
  c = Parse("prog %s", ">file");
  EXPECT_EQ(c.output, "");
  EXPECT_EQ(c.argv, (V{"prog", ">file"}));
  c = Parse("prog \">x\" \"rx\"");
  EXPECT_EQ(c.argv, (V{"prog", ">x", "rx"}));

  // A lone "run" is a valid command with nothing to start, which differs from a list without any
  // words, refused at the end of this test.
  c = Parse("run %s");
  EXPECT_TRUE(c.background);
  EXPECT_TRUE(c.argv.empty());

  std::vector<launcher::CommandWord> none;
  launcher::ParsedCommand cmd;
  EXPECT_FALSE(launcher::ParseCommand(none, &cmd));
}

TEST(LauncherPorts, PublicPortsAsFilesAndTheUniqueName) {
  Installed in;
  // The port functions run inside the test process here, so its own environment must name the
  // folder; in.env reaches just the launcher that Run starts.
  setenv("XDG_RUNTIME_DIR", in.runtime.c_str(), 1);
  EXPECT_EQ(platform::PortDirectory(), in.runtime + "/quorvel-ports");
  EXPECT_FALSE(platform::FindPort("P"));
  // UniquePortName proposes the lowest free number but does not take it: AddPort can still claim
  // P.1 afterwards. Once P.1 is removed, it is offered again even though P.2 is held.
  EXPECT_EQ(launcher::UniquePortName("P"), "P.1");
  ASSERT_TRUE(platform::AddPort("P.1"));
  ASSERT_TRUE(platform::AddPort("P.2"));
  EXPECT_FALSE(platform::AddPort("P.2")) << "a name is taken once";
  EXPECT_EQ(launcher::UniquePortName("P"), "P.3");
  EXPECT_FALSE(platform::FindPort("p.1")) << "port names are case-sensitive";

  // Any name stays a file inside the port directory.
  ASSERT_TRUE(platform::AddPort("../../x/y"));
  EXPECT_TRUE(platform::FindPort("../../x/y"));
  EXPECT_FALSE(Exists(in.runtime + "/x"));
  EXPECT_FALSE(Exists(in.dir + "/x"));

  // A port whose owner has died is gone.
  pid_t child = fork();
  // _exit skips destructors and exit handlers, so nothing in the child removes the port and its
  // death alone must free the name. Exit code 0 proves that the port had been added.
  if (child == 0) _exit(platform::AddPort("GONE") ? 0 : 1);
  EXPECT_EQ(WaitBounded(child, 10), 0);
  EXPECT_FALSE(platform::FindPort("GONE"));

  platform::RemovePort("P.1");
  EXPECT_FALSE(platform::FindPort("P.1"));
  EXPECT_EQ(launcher::UniquePortName("P"), "P.1");
  // A name cut at 64 bytes ends the search instead of looping.
  std::string longName(70, 'n');
  // The 70 letters fill all 63 usable bytes, so the number is cut off and every candidate would be
  // the same name.
  EXPECT_EQ(launcher::UniquePortName(longName).size(), 63u);

  // A port directory that others can write to is not used.
  chmod((in.runtime + "/quorvel-ports").c_str(), 0777);
  EXPECT_EQ(platform::PortDirectory(), "");
  // This process still holds P.2, so the miss comes from the refused directory and not from a
  // missing port.
  EXPECT_FALSE(platform::FindPort("P.2"));
  chmod((in.runtime + "/quorvel-ports").c_str(), 0700);
}

TEST(LauncherProgram, WaitsForItsCommandAndStartsItInCurrentDir) {
  Installed in;
  mkdir((in.dir + "/Games").c_str(), 0755);
  // logargv lies beside the launcher, neither in Games nor on the PATH given, so the command must
  // be found there although it runs in another directory.
  in.Icon("CURRENTDIR=" + in.dir + "/games\nSPLASHCMD=logargv marker\n");
  in.env["QVL_STUB_SLEEP_MS"] = "300";
  EXPECT_EQ(in.Run(), 0);
  // The stub had slept and ended before the launcher returned.
  EXPECT_NE(ReadText(in.log).find("done"), std::string::npos);
  auto starts = in.Starts();
  ASSERT_EQ(starts.size(), 1u);
  // An entry of Starts holds the program name, then its arguments, then the cwd line.
  EXPECT_EQ(starts[0][1], "marker");
  EXPECT_EQ(starts[0][2], "cwd=" + in.dir + "/Games") << "the directory is found without regard to case";
}

TEST(LauncherProgram, StackSizeIsTheLeastStackOfTheCommand) {
  struct rlimit lim;
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &lim), 0);
  for (long size : {0x80000L, 0x3000000L}) {
    Installed in;
    in.Icon("SPLASHCMD=logargv\nSTACKSIZE=" + std::to_string(size) + "\n");
    EXPECT_EQ(in.Run(), 0);
    std::string got = in.Stack();
    if (got == "unlimited") continue;
    // The launcher inherits this process's limits. With a soft limit of 8388608, a size of 0x80000
    // changes nothing and 0x3000000 raises the stack to 50331648, unless the hard limit is lower.
    unsigned long long want = std::max<unsigned long long>(size, lim.rlim_cur);
    if (lim.rlim_max != RLIM_INFINITY) want = std::min<unsigned long long>(want, lim.rlim_max);
    EXPECT_EQ(std::stoull(got), want) << size;
  }
}

// Code 20 means the command was never started, 10 that it ran and failed, as with the stub's exit
// code 3, and 0 that it succeeded.
TEST(LauncherProgram, ExitCodes) {
  struct Case {
    const char *icon;
    const char *stubExit;
    bool screen;
    int code;
  } cases[] = {
      {"CURRENTDIR=nowhere/at/all\nSPLASHCMD=logargv\n", "0", true, 20},
      {"SPLASHCMD=no-such-program\n", "0", true, 20},
      {"SPLASHCMD=logargv \"open\n", "0", true, 20},
      {"SPLASHCMD=logargv <missing-input\n", "0", true, 20},
      {"SPLASHCMD=logargv\n", "0", false, 20},
      {"SPLASHCMD=logargv\n", "3", true, 10},
      {"SPLASHCMD=logargv\n", "0", true, 0},
  };
  for (const Case &c : cases) {
    Installed in;
    in.Icon(c.icon);
    in.env["QVL_STUB_EXIT"] = c.stubExit;
    // Run passes nothing but env to the launcher, so without this entry no display setting from
    // the tester's session can stand in for it.
    if (!c.screen) in.env.erase("SDL_VIDEODRIVER");
    EXPECT_EQ(in.Run(), c.code) << c.icon;
    if (c.code == 20) {
      EXPECT_FALSE(Exists(in.log)) << "nothing ran for " << c.icon;
    }
  }
}

TEST(LauncherProgram, AnOverLongToolTypeLineStartsNothing) {
  // The line "SPLASHCMD=logargv x...x" of the given length: 1023 bytes is the
  // longest the reader takes; one more used to be cut and the cut command run.
  struct Case {
    size_t length;
    int code;
  } cases[] = {{1023, 0}, {1024, 20}, {1040, 20}};
  for (const Case &c : cases) {
    Installed in;
    std::string line = "SPLASHCMD=logargv ";
    line += std::string(c.length - line.size(), 'x');
    // The carriage return is not counted, or the 1023-byte case would fail. The comment line in
    // front makes the long line number 2, as the message checked below says.
    in.Icon("; the launcher's icon\r\n" + line + "\r\nTIMEOUT=1\n");
    EXPECT_EQ(in.Run(), c.code) << c.length;
    if (c.code == 0) {
      auto starts = in.Starts();
      ASSERT_EQ(starts.size(), 1u);
      // "SPLASHCMD=logargv " has 18 bytes, which leaves 1005 for the argument.
      EXPECT_EQ(starts[0][1].size(), c.length - 18);
    } else {
      EXPECT_FALSE(Exists(in.log)) << c.length;
      EXPECT_NE(ReadText(in.errLog).find("line 2 is longer than 1023 bytes"), std::string::npos) << ReadText(in.errLog);
    }
  }
}

TEST(LauncherProgram, FileNamesWithQuotesAndSemicolonsRunNothingExtra) {
  const std::string name = "Mario\"; touch pwned; echo \"x; $(touch pwned2) `touch pwned3`.sfc";
  for (const char *tmpl : {"SPLASHCMD=logargv %s\n", "SPLASHCMD=logargv \"%s\"\n"}) {
    Installed in;
    in.Icon(tmpl);
    EXPECT_EQ(in.Run({name}), 0);
    auto starts = in.Starts();
    ASSERT_EQ(starts.size(), 1u) << tmpl;
    // Three entries are the program, the whole name as one argument and the cwd line; a name split
    // at its blanks would give more.
    ASSERT_EQ(starts[0].size(), 3u) << tmpl;
    EXPECT_EQ(starts[0][1], name);
    for (const char *f : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(Exists(in.dir + "/" + f)) << tmpl;
  }
}

TEST(LauncherProgram, RunStartsABackgroundJobAndRedirects) {
  Installed in;
  // "run" ends at once; the job goes on and writes its output to the file.
  in.Icon("SPLASHCMD=run >out.txt logargv %s\n");
  EXPECT_EQ(in.Run({"x"}), 0);
  // The launcher may return before the job has logged anything, so Starts can be indexed only once
  // "end" is there.
  ASSERT_TRUE(in.WaitForLog("end"));
  EXPECT_EQ(in.Starts()[0][1], "x");
  EXPECT_TRUE(Exists(in.dir + "/out.txt"));

  // "run" followed by a blank starts nothing and ends well.
  Installed bare;
  bare.Icon("SPLASHCMD=run %s\n");
  EXPECT_EQ(bare.Run(), 0);
}

TEST(LauncherProgram, WaitsForAPortThatAppearsLater) {
  struct Case {
    const char *port;  // the port the started program opens after a delay
    int code;
  } cases[] = {{"QUORVEL", 0}, {"QUORVEL.1", 0}};
  for (const Case &c : cases) {
    Installed in;
    // TIMEOUT lies below the 30 seconds given to Run, so a port that is missed shows as the
    // launcher's own exit code and not as a kill. The second case shows that a numbered name such
    // as QUORVEL.1 also satisfies WAITFORPORT=QUORVEL.
    in.Icon("SPLASHCMD=run logargv\nWAITFORPORT=QUORVEL\nTIMEOUT=15\n");
    in.env["QVL_STUB_PORT"] = c.port;
    in.env["QVL_STUB_PORT_AFTER_MS"] = "400";
    in.env["QVL_STUB_PORT_HOLD_MS"] = "8000";
    EXPECT_EQ(in.Run({}, 30), c.code) << c.port;
    EXPECT_TRUE(in.WaitForLog("end"));
    EXPECT_EQ(ReadText(in.log).find("done"), std::string::npos) << "the launcher returned while the port was held";
  }
}

TEST(LauncherProgram, APortThatNeverAppearsIsAFailureAfterTimeout) {
  Installed in;
  in.Icon("SPLASHCMD=logargv\nWAITFORPORT=QUORVEL\nTIMEOUT=1\n");
  // The stub itself ends with 0; the missing port alone turns the result into 10.
  EXPECT_EQ(in.Run(), 10);

  // TIMEOUT 0 looks once after the command has ended.
  Installed once;
  // The test process owns the port this time, so it must use the same runtime folder that once.env
  // hands to the launcher.
  setenv("XDG_RUNTIME_DIR", once.runtime.c_str(), 1);
  ASSERT_TRUE(platform::AddPort("QUORVEL"));
  once.Icon("SPLASHCMD=logargv\nWAITFORPORT=QUORVEL\nTIMEOUT=0\n");
  EXPECT_EQ(once.Run(), 0);
  platform::RemovePort("QUORVEL");
  // With the port removed, the same icon now fails, which shows that the 0 before came from
  // finding it.
  EXPECT_EQ(once.Run(), 10);
}

}  // namespace
