// Jobs from the server thread for the main task, under one mutex and
// condition variable; a pipe wakes the main task's poll.
#include "netplay/host_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mem/memmap.h"
#include "state/snapshot.h"

namespace netplay {

std::atomic<bool> HostClientActive{false};

namespace {
std::mutex Lock;
std::condition_variable Done;
struct {
  bool pending = false, taken = false, done = false, ok = false;
  HostJob job = HostJob::Barrier;
  std::vector<uint8_t> *data = nullptr;
} Job;
int WakePipe[2] = {-1, -1};

bool DoJob(HostJob job, std::vector<uint8_t> *data) {
  switch (job) {
    case HostJob::Barrier: return true;
    case HostJob::Freeze: {
      // In memory: a file would only be read back, and its name shown.
      data->resize(QvlFreezeStateSize());
      uint32_t written = 0;
      if (!QvlFreezeToBuffer(data->data(), uint32_t(data->size()), &written)) return false;
      data->resize(written);
      QvlAutoSaveOops(1);  // as saving a state restarts the oops timer
      return true;
    }
    case HostJob::CopySram: {
      const uint32_t size = Memory.SRAM ? Memory.BatterySize() : 0;
      data->assign(Memory.SRAM, Memory.SRAM + size);
      return true;
    }
  }
  return false;
}
}  // namespace

void HostOpen() {
  std::lock_guard<std::mutex> l(Lock);
  if (WakePipe[0] >= 0) return;
  if (pipe(WakePipe) != 0) {
    WakePipe[0] = WakePipe[1] = -1;
    return;
  }
  for (int fd : WakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void HostClose() {
  std::lock_guard<std::mutex> l(Lock);
  for (int &fd : WakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int HostWakeFd() {
  std::lock_guard<std::mutex> l(Lock);
  return WakePipe[0];
}

bool HostRun(HostJob job, std::vector<uint8_t> *data) {
  std::unique_lock<std::mutex> l(Lock);
  if (!HostClientActive.load() || WakePipe[1] < 0) {
    l.unlock();
    return DoJob(job, data);
  }
  Job.pending = true;
  Job.taken = Job.done = Job.ok = false;
  Job.job = job;
  Job.data = data;
  const char wake = 1;
  if (write(WakePipe[1], &wake, 1) < 0) {
    // Full pipe: a wake-up is already waiting.
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Job.done) {
    if (Job.taken) {
      Done.wait(l);  // the main task is on it and finishes in bounded time
      continue;
    }
    if (Done.wait_until(l, deadline) == std::cv_status::timeout && !Job.taken && !Job.done) {
      Job.pending = false;
      return false;
    }
  }
  return Job.ok;
}

void HostServe() {
  std::unique_lock<std::mutex> l(Lock);
  if (WakePipe[0] >= 0) {
    char drain[16];
    while (read(WakePipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (!Job.pending) return;
  Job.pending = false;
  Job.taken = true;
  const HostJob job = Job.job;
  std::vector<uint8_t> *data = Job.data;
  l.unlock();
  const bool ok = DoJob(job, data);
  l.lock();
  Job.ok = ok;
  Job.done = true;
  Job.taken = false;
  Done.notify_all();
}

}  // namespace netplay
