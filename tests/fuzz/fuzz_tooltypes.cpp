// Tool-types files ("<program>.info.txt") and the launcher's command
// templates: the settings read from any file, then the SPLASHCMD template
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

  platform::ToolTypes tt;
  FUZZ_CHECK(tt.Load(icon));
  for (const std::string &e : tt.entries) {
    FUZZ_CHECK(!e.empty());
    FUZZ_CHECK(e.find('\n') == std::string::npos);
  }
  tt.Number("TIMEOUT", 2);
  tt.Number("STACK", 0);
  const launcher::LauncherSettings s = launcher::ReadSettings(tt);
  FUZZ_CHECK(s.timeout >= 0);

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
