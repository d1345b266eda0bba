// The launcher's steps: tool types, the command, the start, the waits.
#include "launcher.h"

#include "platform/async_proc.h"
#include "platform/paths.h"
#include "platform/ports.h"
#include "platform/signals.h"
#include "platform/tooltypes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace launcher {

static const char kVersion[] __attribute__((used)) = "$VER: QuorvelLauncher 1.0 (18.3.2016)";

static const size_t kCommandBuffer = 1024;
static const size_t kPortNameBuffer = 64;
static const long kMaxTimeout = 24 * 60 * 60;

LauncherSettings ReadSettings(const platform::ToolTypes &icon) {
  LauncherSettings s;
  if (icon.Has("CURRENTDIR")) s.currentDir = icon.Value("CURRENTDIR");
  if (icon.Has("SPLASHCMD")) s.splashCmd = icon.Value("SPLASHCMD");
  s.waitForPort = icon.Value("WAITFORPORT");
  // A day is longer than any start; the clamp keeps the tick count in range,
  // and a wait below nothing is none.
  s.timeout = std::clamp(icon.Number("TIMEOUT", s.timeout), 0L, kMaxTimeout);
  s.stackSize = icon.Number("STACKSIZE", s.stackSize);
  return s;
}

bool BuildCommand(const std::string &tmpl, const std::string &arg, std::vector<CommandWord> *words) {
  words->clear();
  CommandWord word;
  bool inWord = false, quoted = false, substituted = false;
  size_t length = 0;  // of the formatted command, as the buffer would hold it
  auto finish = [&] {
    if (inWord) words->push_back(word);
    word = CommandWord();
    inWord = false;
  };
  for (size_t i = 0; i < tmpl.size(); i++) {
    char c = tmpl[i];
    if (c == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 's' && !substituted) {
      // The argument is one piece of this word, whatever it holds.
      substituted = true;
      i++;
      length += arg.size();
      if (!arg.empty()) {
        word.text += arg;
        word.plain = false;
        inWord = true;
      }
      continue;
    }
    if (c == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == '%') i++;
    length++;
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '*' && i + 1 < tmpl.size()) {
        char e = tmpl[++i];
        length++;
        word.text += e == 'N' || e == 'n' ? '\n' : e == 'E' || e == 'e' ? '\033' : e;
      } else {
        word.text += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      finish();
    } else if (c == '"') {
      quoted = true;
      inWord = true;
      word.plain = false;
    } else {
      word.text += c;
      inWord = true;
    }
  }
  finish();
  return !quoted && length < kCommandBuffer;
}

static bool IsRedirection(const CommandWord &w) { return w.plain && (w.text[0] == '>' || w.text[0] == '<'); }

bool ParseCommand(const std::vector<CommandWord> &words, ParsedCommand *cmd) {
  *cmd = ParsedCommand();
  size_t i = 0;
  if (i < words.size() && words[i].plain && platform::SameNameNoCase(words[i].text, "run")) {
    cmd->background = true;
    i++;
  }
  // Redirections come before the program name or right after it.
  bool programSeen = false;
  for (; i < words.size(); i++) {
    const CommandWord &w = words[i];
    if (IsRedirection(w) && cmd->argv.size() <= 1) {
      std::string target;
      bool append = w.text.compare(0, 2, ">>") == 0;
      target = w.text.substr(append ? 2 : 1);
      if (target.empty()) {
        if (i + 1 >= words.size()) return false;
        target = words[++i].text;
      }
      if (w.text[0] == '<') {
        cmd->input = target;
      } else {
        cmd->output = target;
        cmd->append = append;
      }
      continue;
    }
    bool script = cmd->argv.size() == 1 && cmd->argv[0] == "regina";
    if (!programSeen && w.plain && platform::SameNameNoCase(w.text, "rx")) {
      cmd->argv.push_back("regina");  // the host's ARexx interpreter
    } else if (script) {
      // rx takes its script from the current directory; the interpreter
      // wants a path for that (which also keeps a name from reading as one
      // of its options).
      std::string path = platform::HostPath(w.text);
      cmd->argv.push_back(path.find('/') == std::string::npos ? "./" + path : path);
    } else {
      cmd->argv.push_back(w.text);
    }
    programSeen = true;
  }
  return cmd->background || !cmd->argv.empty();
}

std::string UniquePortName(const std::string &name) {
  char buf[kPortNameBuffer];
  for (long n = 1; n < LONG_MAX; n++) {
    int len = snprintf(buf, sizeof buf, "%s.%ld", name.c_str(), n);
    // A name cut at the buffer's end stays the same for every n.
    if (len < 0 || size_t(len) >= sizeof buf || !platform::FindPort(buf)) break;
  }
  return buf;
}

namespace {

struct ExitWatch {
  int signalBit;
  int result;
};

void CommandEnded(int result, void *data) {
  ExitWatch *w = static_cast<ExitWatch *>(data);
  w->result = result;  // written before the signal, read after the wait
  platform::Signal(1u << w->signalBit);
}

// The stack of every program we start is at least STACKSIZE bytes: a
// smaller number never shrinks the host's default.
void RaiseStackLimit(long bytes) {
  struct rlimit lim;
  if (bytes <= 0 || getrlimit(RLIMIT_STACK, &lim) != 0) return;
  rlim_t want = rlim_t(bytes);
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < want) {
    lim.rlim_cur = lim.rlim_max == RLIM_INFINITY || want <= lim.rlim_max ? want : lim.rlim_max;
    setrlimit(RLIMIT_STACK, &lim);
  }
}

// Commands find our own programs (WBRun and the rest of the set) first.
void PutProgDirOnPath() {
  const char *path = getenv("PATH");
  std::string value = platform::ProgDir();
  value += ":";
  value += path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  setenv("PATH", value.c_str(), 1);
}

std::string OwnIcon() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, size_t(n)) : "QuorvelLauncher";
  return platform::JoinPath(platform::ProgDir(), exe.substr(exe.rfind('/') + 1));
}

int OpenRedirection(const std::string &dir, const std::string &target, bool output, bool append) {
  std::string path = platform::HostPath(target);
  if (path[0] != '/') path = platform::JoinPath(dir, path);
  int flags = output ? O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) : O_RDONLY;
  return open(path.c_str(), flags | O_CLOEXEC, 0644);
}

}  // namespace

int RunLauncher(int argc, char **argv) {
  platform::ToolTypes icon;
  icon.Load(OwnIcon());  // no icon: the defaults
  if (!icon.error.empty()) {
    // A refused icon starts nothing, not even the default command.
    fprintf(stderr, "QuorvelLauncher: %s\n", icon.error.c_str());
    return kExitNotStarted;
  }
  int signalBit = platform::AllocSignal();
  if (signalBit < 0) return kExitNotStarted;
  if (!platform::DefaultPublicScreenAvailable()) {
    platform::FreeSignal(signalBit);
    return kExitNotStarted;
  }
  LauncherSettings s = ReadSettings(icon);

  std::vector<CommandWord> words;
  ParsedCommand cmd;
  bool commandOk = BuildCommand(s.splashCmd, argc > 1 ? argv[1] : "", &words);
  if (!commandOk)
    fprintf(stderr, "QuorvelLauncher: the command is longer than %zu bytes or leaves a quote open\n", kCommandBuffer - 1);
  else if (!(commandOk = ParseCommand(words, &cmd)))
    fprintf(stderr, "QuorvelLauncher: the command names no program or a redirection without a file\n");
  std::string uniquePort = s.waitForPort.empty() ? "" : UniquePortName(s.waitForPort);

  // The directory "lock" and the three NIL: streams of the command.
  std::string dir = platform::FindPath(s.currentDir);
  int lock = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int in = platform::OpenNil(false), out = platform::OpenNil(true), err = platform::OpenNil(true);
  int redirIn = -1, redirOut = -1;
  bool ready = commandOk && lock >= 0 && in >= 0 && out >= 0 && err >= 0;
  if (ready && !cmd.input.empty()) ready = (redirIn = OpenRedirection(dir, cmd.input, false, false)) >= 0;
  if (ready && !cmd.output.empty()) ready = (redirOut = OpenRedirection(dir, cmd.output, true, cmd.append)) >= 0;

  ExitWatch watch{signalBit, 0};
  bool started = false;
  if (ready) {
    RaiseStackLimit(s.stackSize);
    PutProgDirOnPath();
    platform::StartSpec spec;
    spec.argv = cmd.argv;
    spec.dir = dir;
    spec.in = redirIn >= 0 ? redirIn : in;
    spec.out = redirOut >= 0 ? redirOut : out;
    spec.err = err;
    if (cmd.background) {
      // "run" starts the job and ends at once; a bare "run" starts nothing.
      spec.detach = true;
      started = cmd.argv.empty() || platform::StartAsync(spec, nullptr, nullptr) > 0;
      if (started) CommandEnded(0, &watch);
    } else {
      started = platform::StartAsync(spec, CommandEnded, &watch) > 0;
    }
  }
  for (int fd : {lock, in, out, err, redirIn, redirOut})
    if (fd >= 0) close(fd);
  if (!started) {
    platform::FreeSignal(signalBit);
    return kExitNotStarted;
  }
  platform::Wait(1u << signalBit);
  platform::FreeSignal(signalBit);
  int code = watch.result == 0 ? kExitOk : kExitFailed;

  if (!s.waitForPort.empty()) {
    long long ticks = s.timeout > 0 ? (long long)s.timeout * 50 : 0;
    for (long long t = 0;; t++) {
      if (platform::FindPort(s.waitForPort) || platform::FindPort(uniquePort)) break;
      if (t >= ticks) {
        code = kExitFailed;
        break;
      }
      usleep(20000);  // one tick
    }
  }
  return code;
}

}  // namespace launcher
