// Starting programs with an argument vector and no shell, so that no
// character of a file name can change what runs.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The program argv[0] names: a name with a slash or a device prefix is taken
// as a path (looked up without regard to case); a bare name is looked for in
// the current directory first, then on PATH.
std::string ResolveProgram(const std::string &name);
// Starts argv and waits for it. Returns its exit code, 128 + the signal when
// it was killed, or -1 when it could not be started (the reason on stderr).
// Input comes from the null device; output goes where ours goes.
int RunSync(const std::vector<std::string> &argv);
// Starts argv without waiting; the process id, or -1.
pid_t RunAsync(const std::vector<std::string> &argv);
// Waits for a process started by RunAsync; its result as RunSync gives it.
int WaitProcess(pid_t pid);

}  // namespace platform
