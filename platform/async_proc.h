// Asynchronous program start with a current directory, standard streams of
// the caller's choosing and an exit hook; argument vectors, no shell.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct StartSpec {
  std::vector<std::string> argv;
  std::string dir;              // current directory of the new process; "" keeps ours
  int in = -1, out = -1, err = -1;  // descriptors for its streams; -1 passes ours on
  bool detach = false;          // a session of its own (a background job)
};

// Called once on a watcher thread when the started process has ended, with
// its result as WaitProcess gives it.
using ExitHook = void (*)(int result, void *data);

// The program a command word names, seen from dir: a name with a slash or a
// device prefix is a path (relative ones from dir, looked up without regard
// to case); a bare name is taken from dir when it is an executable there,
// else returned as it is for the search of PATH.
std::string ResolveProgramIn(const std::string &dir, const std::string &name);
// Starts the program without waiting. With a hook, a watcher thread waits
// for the process and then calls the hook. Returns the process id, or -1
// with the reason (an errno value) in *error.
pid_t StartAsync(const StartSpec &spec, ExitHook hook, void *data, int *error = nullptr);
// Opens the null device ("NIL:") for reading or writing, close-on-exec.
int OpenNil(bool forWriting);

}  // namespace platform
