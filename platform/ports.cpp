// Port files: one file per port, holding the owner's process id.
#include "ports.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string PortDirectory() {
  std::string dir;
  if (const char *run = getenv("XDG_RUNTIME_DIR"); run && *run)
    dir = std::string(run) + "/quorvel-ports";
  else
    dir = "/tmp/quorvel-ports-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  // In a shared /tmp someone else may have made the name first: use only a
  // real directory of ours that nobody else can write to.
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 022))
    return "";
  return dir;
}

// Port names may hold any character; the file name keeps letters, digits,
// '-', '_' and inner dots and writes every other byte as %XX.
static std::string PortFile(const std::string &dir, const std::string &name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string file;
  for (size_t i = 0; i < name.size(); i++) {
    unsigned char c = (unsigned char)name[i];
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                (c == '.' && i > 0);
    if (keep) {
      file += char(c);
    } else {
      file += '%';
      file += hex[c >> 4];
      file += hex[c & 15];
    }
  }
  return dir + "/" + (file.empty() ? "%" : file);
}

static bool OwnerAlive(const std::string &path) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return false;
  long pid = 0;
  bool read = fscanf(f, "%ld", &pid) == 1;
  fclose(f);
  if (!read || pid <= 0) return true;  // being written right now
  return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool FindPort(const std::string &name) {
  std::string dir = PortDirectory();
  if (dir.empty()) return false;
  std::string path = PortFile(dir, name);
  if (access(path.c_str(), F_OK) != 0) return false;
  if (OwnerAlive(path)) return true;
  unlink(path.c_str());  // left behind by a program that crashed
  return false;
}

bool AddPort(const std::string &name) {
  std::string dir = PortDirectory();
  if (dir.empty() || FindPort(name)) return false;
  std::string path = PortFile(dir, name);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  std::string pid = std::to_string(getpid()) + "\n";
  bool ok = write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
  ok = close(fd) == 0 && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

void RemovePort(const std::string &name) {
  std::string dir = PortDirectory();
  if (!dir.empty()) unlink(PortFile(dir, name).c_str());
}

bool DefaultPublicScreenAvailable() {
  for (const char *var : {"WAYLAND_DISPLAY", "DISPLAY", "SDL_VIDEODRIVER"})
    if (const char *v = getenv(var); v && *v) return true;
  return false;
}

}  // namespace platform
