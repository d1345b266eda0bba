// QuorvelLauncher: runs its start-up command from its icon's tool types,
// waits for it to end and, when asked, for a public port to appear.
#pragma once
#include <string>
#include <vector>

namespace platform {
struct ToolTypes;
}

namespace launcher {

struct LauncherSettings {
  std::string currentDir = "PROGDIR:";
  std::string splashCmd = "run >NIL: rx runquorvel.arexx";
  std::string waitForPort;  // empty: no port is awaited
  long timeout = 2;         // seconds
  long stackSize = 0x80000;
};

// Exit codes: started and ended well; started, but the command failed or the
// awaited port did not appear in time; not started at all.
enum { kExitOk = 0, kExitFailed = 10, kExitNotStarted = 20 };

// The tool types over the defaults; a missing icon or tool type keeps them.
LauncherSettings ReadSettings(const platform::ToolTypes &icon);

// One word of a command line. Only a plain word (unquoted, with nothing of
// the argument in it) can be "run" or a redirection.
struct CommandWord {
  std::string text;
  bool plain = true;
};

// Splits the SPLASHCMD template into words as the home shell does (blanks
// between words, double quotes with "*" escapes) and puts the argument in
// place of its first "%s", as it stands and always within one word; "%%"
// gives "%", any other "%" stays as written. False when the result would
// not fit the 1024-byte command buffer or a quote is left open.
bool BuildCommand(const std::string &tmpl, const std::string &arg, std::vector<CommandWord> *words);

// What a command line asks for: "run" in front makes it a background job;
// ">file", ">>file" and "<file" next to the program name redirect its
// streams. "rx" is the ARexx interpreter.
struct ParsedCommand {
  bool background = false;
  std::string input, output;  // redirection targets, empty when none
  bool append = false;
  std::vector<std::string> argv;  // empty for a bare "run"
};
bool ParseCommand(const std::vector<CommandWord> &words, ParsedCommand *cmd);

// "name.1", "name.2", ...: the first such name no public port has.
std::string UniquePortName(const std::string &name);

// The whole program; returns its exit code.
int RunLauncher(int argc, char **argv);

}  // namespace launcher
