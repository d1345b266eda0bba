// qvl-ctrl-c SECONDS SIGNAL COMMAND [ARG...]: runs COMMAND as a terminal runs
// a foreground job (a process group of its own, SIGINT and SIGTERM at their
// defaults), sends SIGNAL (INT or TERM) to the whole group after SECONDS, as
// Ctrl-C in the terminal does, and waits until every process of the group
// has ended. Exit 0 when they all ended within 20 s, 3 when some had to be
// killed, 2 on a usage error.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static void Pause(double seconds) {
  struct timespec ts = {time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

int main(int argc, char **argv) {
  if (argc < 4 || (strcmp(argv[2], "INT") != 0 && strcmp(argv[2], "TERM") != 0)) {
    fprintf(stderr, "usage: qvl-ctrl-c SECONDS INT|TERM COMMAND [ARG...]\n");
    return 2;
  }
  const double delay = atof(argv[1]);
  const int sig = strcmp(argv[2], "INT") == 0 ? SIGINT : SIGTERM;
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[3], argv + 3);
    perror(argv[3]);
    _exit(127);
  }
  setpgid(child, child);
  Pause(delay);
  kill(-child, sig);
  waitpid(child, nullptr, 0);
  for (int i = 0; i < 200; i++) {  // the rest of the group: up to 20 s
    if (kill(-child, 0) != 0) return 0;
    Pause(0.1);
  }
  fprintf(stderr, "qvl-ctrl-c: processes of the group still run 20 s after the signal\n");
  kill(-child, SIGKILL);
  return 3;
}
