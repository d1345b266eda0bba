// The server thread's requests to the hosting process's main task: work on
// the emulation (a freeze state, a copy of battery RAM) is done by the main
// task between two frames, never beside a running frame.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

namespace netplay {

enum class HostJob { Barrier, Freeze, CopySram };

// Set while this process's own client is connected to the server it hosts;
// the main task then does the jobs. Otherwise the server thread does them.
extern std::atomic<bool> HostClientActive;

// Server thread: has the job done and waits for it (bounded while the main
// task has not taken it). data receives the freeze state or the battery RAM.
bool HostRun(HostJob job, std::vector<uint8_t> *data);
// Main task, between frames: does a job that is waiting.
void HostServe();
// Readable while a job waits (for the client's poll); -1 when not hosting.
int HostWakeFd();
void HostOpen();
void HostClose();

}  // namespace netplay
