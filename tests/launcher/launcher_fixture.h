// An installed launcher in a temporary folder: the program, its sidecar
// icon, WBRun and a stub program that logs its arguments, and a helper that
// runs the launcher with a chosen environment and a bounded wait.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace launchertest {

inline std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

inline void Install(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  out.close();
  chmod(to.c_str(), 0755);
}

// Waits for pid at most seconds; kills it when it takes longer. Returns
// the exit code, or -1 when it had to be killed.
inline int WaitBounded(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 100; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

struct Installed {
  std::string dir, runtime, log, errLog;  // errLog: the launcher's standard error
  std::map<std::string, std::string> env;

  Installed() {
    char tmpl[] = "/tmp/qvl-launcher-XXXXXX";
    dir = mkdtemp(tmpl);
    runtime = dir + "/run";
    mkdir(runtime.c_str(), 0700);
    log = dir + "/stub.log";
    errLog = dir + "/stderr.txt";
    Install(QVL_LAUNCHER_BIN, dir + "/QuorvelLauncher");
    Install(QVL_WBRUN_BIN, dir + "/WBRun");
    Install(QVL_STUB_BIN, dir + "/logargv");
    env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    env["HOME"] = dir;
    env["XDG_RUNTIME_DIR"] = runtime;
    env["SDL_VIDEODRIVER"] = "dummy";
    env["QVL_STUB_LOG"] = log;
  }
  ~Installed() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }

  void Icon(const std::string &lines) { WriteText(dir + "/QuorvelLauncher.info.txt", lines); }

  // Runs the launcher from another directory, as a shell would.
  int Run(const std::vector<std::string> &args = {}, int seconds = 20) {
    std::vector<std::string> envText;
    for (auto &kv : env) envText.push_back(kv.first + "=" + kv.second);
    std::vector<char *> envp, argv;
    for (auto &e : envText) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    std::string program = dir + "/QuorvelLauncher";
    argv.push_back(const_cast<char *>(program.c_str()));
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir("/") != 0) _exit(126);
      int err = open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    return WaitBounded(pid, seconds);
  }

  // The argument vectors the stub logged, one per start.
  std::vector<std::vector<std::string>> Starts() const {
    std::vector<std::vector<std::string>> starts;
    std::stringstream s(ReadText(log));
    std::vector<std::string> cur;
    for (std::string line; std::getline(s, line);) {
      if (line.rfind("arg=", 0) == 0) cur.push_back(line.substr(4));
      if (line.rfind("cwd=", 0) == 0) cur.push_back(line);
      if (line == "end") {
        starts.push_back(cur);
        cur.clear();
      }
    }
    return starts;
  }

  // The stack limit the first started program had ("unlimited" or bytes).
  std::string Stack() const {
    std::string text = ReadText(log);
    size_t at = text.find("stack=");
    return at == std::string::npos ? "" : text.substr(at + 6, text.find('\n', at) - at - 6);
  }

  // Waits, at most seconds, until the log holds text.
  bool WaitForLog(const std::string &text, int seconds = 20) const {
    for (int i = 0; i < seconds * 50; i++) {
      if (ReadText(log).find(text) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
};

inline std::string Base(const std::string &path) { return path.substr(path.rfind('/') + 1); }

}  // namespace launchertest
