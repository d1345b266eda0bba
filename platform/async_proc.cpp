// posix_spawn with file actions, and a detached thread that reaps the child.
#include "async_proc.h"

#include "paths.h"
#include "proc.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <thread>
#include <unistd.h>

// Starts a program without waiting for it to end. The command word is first resolved to a path or
// left bare for PATH, then file actions set up the streams and directory in the child alone, and a
// failed spawn hands its error number to the caller. An exit hook runs later on a detached thread,
// so its data must outlive the call.
extern char **environ;

namespace platform {

std::string ResolveProgramIn(const std::string &dir, const std::string &name) {
  std::string base = dir.empty() ? "." : HostPath(dir);
  if (name.find('/') != std::string::npos || name.find(':') != std::string::npos) {
    std::string path = HostPath(name);
    return FindPath(path[0] == '/' ? path : JoinPath(base, path));
  }
  std::string here = FindPath(JoinPath(base, name));
  // Either form holds a slash, by which StartAsync picks posix_spawn; a bare name goes to
  // posix_spawnp and its search of PATH.
  if (access(here.c_str(), X_OK) == 0) return here[0] == '/' ? here : "./" + here;
  return name;
}

pid_t StartAsync(const StartSpec &spec, ExitHook hook, void *data, int *error) {
  int dummy;
  if (!error) error = &dummy;
  *error = 0;
  if (spec.argv.empty() || spec.argv[0].empty()) {
    *error = ENOENT;
    return -1;
  }
  std::string program = ResolveProgramIn(spec.dir, spec.argv[0]);
  std::vector<char *> args;
  // The pointers reach into the strings of spec.argv, which must stay as they are until the spawn
  // has returned.
  for (const std::string &a : spec.argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int fds[3] = {spec.in, spec.out, spec.err};
  // A copy made by dup2 has no close-on-exec flag, so a descriptor from OpenNil still serves as
  // the child's stream.
  for (int i = 0; i < 3; i++)
    if (fds[i] >= 0) posix_spawn_file_actions_adddup2(&actions, fds[i], i);
  std::string dir = HostPath(spec.dir);
  if (!spec.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (spec.detach) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

  pid_t pid = -1;
  int err = program.find('/') != std::string::npos
                ? posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ)
                : posix_spawnp(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself instead of setting errno.
  if (err != 0) {
    *error = err;
    return -1;
  }
  if (hook) std::thread([pid, hook, data] { hook(WaitProcess(pid), data); }).detach();
  return pid;
}

int OpenNil(bool forWriting) { return open(HostPath("NIL:").c_str(), (forWriting ? O_WRONLY : O_RDONLY) | O_CLOEXEC); }

}  // namespace platform
