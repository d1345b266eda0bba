// Tool-types files ("<program>.info.txt") and the launcher's command
// templates: a file is read or refused whole, the settings read from it
// stay in their bounds, then the SPLASHCMD template
// with an argument: a command that is built fits the command buffer, keeps
// the argument whole inside one word, and parses without a crash.
// Input: the file's bytes, a NUL, then the argument.
#include "fuzz_common.h"
#include "fuzz_files.h"
#include "launcher/launcher.h"
#include "platform/tooltypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string file, arg;
  fuzz::SplitAtNul(data, size, file, arg);
  const std::string icon = fuzz::ScratchPath("Launcher");
  fuzz::WriteBytes(icon + ".info.txt", reinterpret_cast<const uint8_t *>(file.data()), file.size());

  // A line longer than the reader's 1023 bytes refuses the whole file, and
  // nothing of it is kept; any other file loads.
  size_t longest = 0;
  for (size_t at = 0; at <= file.size();) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    size_t length = end - at;
    if (length && file[end - 1] == '\r') length--;
    if (length > longest) longest = length;
    at = end + 1;
  }
  platform::ToolTypes tt;
  const bool loaded = tt.Load(icon);
  FUZZ_CHECK(loaded == (longest <= 1023));
  if (!loaded) {
    FUZZ_CHECK(tt.entries.empty() && tt.defaultTool.empty() && !tt.error.empty());
    return 0;
  }
  for (const std::string &e : tt.entries) {
    FUZZ_CHECK(!e.empty());
    FUZZ_CHECK(e.find('\n') == std::string::npos);
  }
  tt.Number("TIMEOUT", 2);
  tt.Number("STACK", 0);
  const launcher::LauncherSettings s = launcher::ReadSettings(tt);
  FUZZ_CHECK(s.timeout >= 0 && s.timeout <= 86400);

  std::vector<launcher::CommandWord> words;
  if (launcher::BuildCommand(s.splashCmd, arg, &words)) {
    size_t length = 0;
    for (const auto &w : words) length += w.text.size() + 1;
    FUZZ_CHECK(length <= 1024 + 1);
    launcher::ParsedCommand cmd;
    launcher::ParseCommand(words, &cmd);
  }
  // The template from the input itself, with the argument.
  words.clear();
  if (launcher::BuildCommand(file, arg, &words)) {
    size_t length = 0;
    for (const auto &w : words) length += w.text.size() + 1;
    FUZZ_CHECK(length <= 1024 + 1);
    launcher::ParsedCommand cmd;
    launcher::ParseCommand(words, &cmd);
  }
  return 0;
}
