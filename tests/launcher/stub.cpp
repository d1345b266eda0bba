// A stand-in for the programs the launcher starts: appends its argument
// vector, current directory and stack limit to $QVL_STUB_LOG, then, as asked through the
// environment, sleeps, holds a public port for a while, and exits with a
// given code.
#include "platform/ports.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <string>
#include <unistd.h>

static long EnvNumber(const char *name, long def) {
  const char *v = getenv(name);
  return v && *v ? strtol(v, nullptr, 10) : def;
}

static void Log(const std::string &line) {
  const char *log = getenv("QVL_STUB_LOG");
  if (!log) return;
  if (FILE *f = fopen(log, "a")) {
    fputs((line + "\n").c_str(), f);
    fclose(f);
  }
}

int main(int argc, char **argv) {
  std::string record;
  for (int i = 0; i < argc; i++) record += std::string("arg=") + argv[i] + "\n";
  char cwd[PATH_MAX];
  record += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  struct rlimit stack;
  getrlimit(RLIMIT_STACK, &stack);
  record += "stack=" + (stack.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(stack.rlim_cur));
  record += "\nend";
  Log(record);
  usleep(useconds_t(EnvNumber("QVL_STUB_SLEEP_MS", 0)) * 1000);
  if (const char *port = getenv("QVL_STUB_PORT")) {
    usleep(useconds_t(EnvNumber("QVL_STUB_PORT_AFTER_MS", 0)) * 1000);
    platform::AddPort(port);
    usleep(useconds_t(EnvNumber("QVL_STUB_PORT_HOLD_MS", 3000)) * 1000);
    platform::RemovePort(port);
  }
  Log("done");
  return int(EnvNumber("QVL_STUB_EXIT", 0));
}
