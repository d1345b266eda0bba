// WBRun: starts a program as the desktop would on a double click of its
// icon: the icon's DEFAULTTOOL runs with the icon as its argument, and WBRun
// returns without waiting for it.
#include "platform/async_proc.h"
#include "platform/paths.h"
#include "platform/tooltypes.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: WBRun <icon> [<argument> ...]\n");
    return 20;
  }
  std::string icon = argv[1];
  platform::ToolTypes tt;
  if (!tt.Load(icon)) {
    fprintf(stderr, "WBRun: no icon %s.info.txt\n", icon.c_str());
    return 20;
  }
  if (tt.defaultTool.empty()) {
    fprintf(stderr, "WBRun: icon %s has no DEFAULTTOOL\n", icon.c_str());
    return 20;
  }
  // A tool named without a path lies beside its icon (or on PATH).
  std::string path = platform::HostPath(icon);
  size_t slash = path.rfind('/');
  std::string iconDir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);

  platform::StartSpec spec;
  spec.argv.push_back(platform::ResolveProgramIn(iconDir, tt.defaultTool));
  spec.argv.push_back(icon);
  for (int i = 2; i < argc; i++) spec.argv.push_back(argv[i]);
  spec.in = platform::OpenNil(false);
  int err = 0;
  bool started = platform::StartAsync(spec, nullptr, nullptr, &err) > 0;
  if (!started) fprintf(stderr, "WBRun: cannot start %s: %s\n", tt.defaultTool.c_str(), strerror(err));
  return started ? 0 : 20;
}
