// Running a program of ours under callgrind and reading back the instructions
// it collected, shared by the benchmarks that measure themselves.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace qvltest {

enum { CALLGRIND_NOT_RUN = -2 };

// Runs args (the program and its arguments) under "valgrind --tool=callgrind"
// with collection off at the start, so only what the program switches on
// counts. Its standard output (and, with quietErrors, its standard error) go
// to /dev/null. Returns the total, -1 when the run failed or gave no total,
// CALLGRIND_NOT_RUN when valgrind could not be started.
inline long long CallgrindCount(const std::vector<std::string> &args, bool quietErrors) {
  char outName[] = "/tmp/qvl-callgrind-XXXXXX";
  const int fd = mkstemp(outName);
  if (fd < 0) return -1;
  close(fd);
  const std::string outOption = std::string("--callgrind-out-file=") + outName;
  std::vector<const char *> argv = {"valgrind", "-q", "--tool=callgrind", "--collect-atstart=no", outOption.c_str()};
  for (const std::string &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quietErrors) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, "valgrind", &actions, nullptr, const_cast<char *const *>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  long long total = rc == 0 ? -1 : CALLGRIND_NOT_RUN;
  if (rc == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      if (FILE *f = fopen(outName, "r")) {
        char line[512];
        while (fgets(line, sizeof line, f)) {
          if (strncmp(line, "totals:", 7) == 0) total = atoll(line + 7);
          else if (total < 0 && strncmp(line, "summary:", 8) == 0) total = atoll(line + 8);
        }
        fclose(f);
      }
    }
  }
  remove(outName);
  return total;
}

}  // namespace qvltest
