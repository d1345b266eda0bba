// Program starts through posix_spawn.
#include "proc.h"

#include "paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts child processes from an argument vector and turns their wait status into one integer.
// RunSync is RunAsync followed by WaitProcess; a failed start comes back as pid -1, which
// WaitProcess passes on as -1, so the chain needs no check between. A pid from RunAsync should be
// waited for once, or the ended child stays a zombie.
extern char **environ;

namespace platform {

std::string ResolveProgram(const std::string &name) {
  if (name.find('/') != std::string::npos || name.find(':') != std::string::npos) return FindPath(name);
  std::string here = FindPath(name);
  // The "./" gives the name a slash, which sends RunAsync down the posix_spawn branch instead of
  // the PATH search.
  if (access(here.c_str(), X_OK) == 0) return "./" + here;
  return name;  // posix_spawnp searches PATH
}

pid_t RunAsync(const std::vector<std::string> &argv) {
  if (argv.empty()) return -1;
  std::string program = ResolveProgram(argv[0]);
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  int err = program.find('/') != std::string::npos
                ? posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ)
                : posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    fprintf(stderr, "Cannot start %s: %s\n", argv[0].c_str(), strerror(err));
    return -1;
  }
  return pid;
}

int WaitProcess(pid_t pid) {
  if (pid <= 0) return -1;
  int status;
  // A signal can interrupt the wait; only EINTR is retried.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) {
    // The child could not run its program (exec failed after the fork).
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int RunSync(const std::vector<std::string> &argv) { return WaitProcess(RunAsync(argv)); }

}  // namespace platform
