// qvl-ctrl-c WHEN SIGNAL COMMAND [ARG...]: runs COMMAND as a terminal runs
// a foreground job (a process group of its own, SIGINT and SIGTERM at their
// defaults), sends SIGNAL (INT or TERM) to the whole group once WHEN has
// come, as Ctrl-C in the terminal does, and waits until every process of the
// group has ended. WHEN is a number of seconds, or sound:FILE:BYTES: once
// FILE, the program's sound through SDL's disk audio driver, holds BYTES
// bytes from its first non-zero byte on. The device plays silence until the
// game's frames run in the main loop, so that sound is the sign that the
// program is ready for the signal. Exit 0 when they all ended within 20 s,
// 3 when some had to be killed, 4 when the sound did not come within 180 s
// (the signal is sent then all the same), 2 on a usage error.
//
// qvl-ctrl-c sound:FILE:BYTES alone waits for the sound: exit 0 once it came,
// 4 when it did not within 180 s.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

static void Pause(double seconds) {
  struct timespec ts = {time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

struct Sign {
  double seconds = 0;
  std::string file;  // empty: the seconds alone
  long bytes = 0;
};

static bool ParseSign(const char *text, Sign &s) {
  if (strncmp(text, "sound:", 6) != 0) {
    char *end;
    s.seconds = strtod(text, &end);
    return end != text && *end == 0 && s.seconds >= 0;
  }
  const char *colon = strrchr(text + 6, ':');
  if (!colon || colon == text + 6) return false;
  s.file.assign(text + 6, colon);
  char *end;
  s.bytes = strtol(colon + 1, &end, 10);
  return end != colon + 1 && *end == 0 && s.bytes > 0;
}

// Reads what FILE holds beyond what was read before; true once BYTES bytes
// from its first non-zero one on have come, false after 180 s or when
// `child` (if any) has ended first.
static bool WaitForSound(const Sign &s, pid_t child) {
  long at = 0, heard = -1;  // heard: bytes from the first non-zero one on
  for (int i = 0; i < 180 * 50; i++) {
    if (FILE *f = fopen(s.file.c_str(), "rb")) {
      if (fseek(f, at, SEEK_SET) == 0) {
        unsigned char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
          size_t k = 0;
          if (heard < 0) {
            while (k < n && !buf[k]) k++;
            if (k < n) heard = 0;
          }
          if (heard >= 0) heard += long(n - k);
          at += long(n);
        }
      }
      fclose(f);
    }
    if (heard >= s.bytes) return true;
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) return false;
    Pause(0.02);
  }
  return false;
}

int main(int argc, char **argv) {
  Sign sign;
  if (argc == 2 && ParseSign(argv[1], sign) && !sign.file.empty()) return WaitForSound(sign, 0) ? 0 : 4;
  if (argc < 4 || !ParseSign(argv[1], sign) || (strcmp(argv[2], "INT") != 0 && strcmp(argv[2], "TERM") != 0)) {
    fprintf(stderr, "usage: qvl-ctrl-c SECONDS|sound:FILE:BYTES INT|TERM COMMAND [ARG...]\n"
                    "       qvl-ctrl-c sound:FILE:BYTES\n");
    return 2;
  }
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
  bool heard = true;
  if (sign.file.empty()) {
    Pause(sign.seconds);
  } else if (!(heard = WaitForSound(sign, child))) {
    fprintf(stderr, "qvl-ctrl-c: no sound in %s\n", sign.file.c_str());
  }
  kill(-child, sig);
  waitpid(child, nullptr, 0);
  for (int i = 0; i < 200; i++) {  // the rest of the group: up to 20 s
    if (kill(-child, 0) != 0) return heard ? 0 : 4;
    Pause(0.1);
  }
  fprintf(stderr, "qvl-ctrl-c: processes of the group still run 20 s after the signal\n");
  kill(-child, SIGKILL);
  return 3;
}
