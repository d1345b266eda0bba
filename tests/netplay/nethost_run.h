// quorvel-nethost run as a child with its standard output read back within
// a time limit, for the session tests.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#ifdef QVL_NETHOST
namespace nptest {

struct HostRun {
  int code = -1;
  std::string out;
  double seconds = 0;  // from the start to the end of its output
};

// Runs the host with `args` (its standard error thrown away) and reads what
// it prints for at most `limitSeconds`, calling seen(out) after every read
// (to start peers once it says where it listens). A host that is still
// running a few seconds after its output ends, or past the limit, is killed.
template <class Seen>
HostRun RunNethost(const std::vector<std::string> &args, int limitSeconds, Seen &&seen) {
  HostRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(QVL_NETHOST));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    execv(QVL_NETHOST, argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return run;
  }
  const auto deadline = start + std::chrono::seconds(limitSeconds);
  for (;;) {
    const int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    struct pollfd p = {pipeFds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char chunk[4096];
    const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    run.out.append(chunk, size_t(got));
    seen(run.out);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(pipeFds[0]);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 500 && (done = waitpid(pid, &status, WNOHANG)) == 0; i++) usleep(10000);
  if (done != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace nptest
#endif
