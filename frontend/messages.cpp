// Messages to the user (standard output and the on-screen line) and the
// console prompt.
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "ppu/ppu.h"
#include "qvl_frontend.h"

char MessageBuffer[1025];
char MessageText[109];
static char PromptBuffer[254];
const char *InfoText = nullptr;

void QvlShowMessage(int type, int number, const char *text) {
  (void)type, (void)number;
  if (!text) text = "";
  printf("%s\n", text);
  strncpy(MessageText, text, sizeof MessageText);
  MessageText[sizeof MessageText - 1] = 0;
  QvlSetInfoMessage(MessageText);
}

const char *QvlPrompt(const char *text) {
  printf("%s: ", text);
  fflush(stdout);
  if (!fgets(PromptBuffer, sizeof PromptBuffer, stdin)) return nullptr;
  return PromptBuffer;
}

// The host's system name and release, for the renderer line.
void QvlQueryExecInfoString() {
  static char text[160];
  struct utsname u;
  if (uname(&u) != 0) {
    InfoText = nullptr;
    return;
  }
  snprintf(text, sizeof text, "%s %s", u.sysname, u.release);
  InfoText = text;
}

int QvlStrCaseEq(const char *a, const char *b) { return strcasecmp(a, b) == 0; }
