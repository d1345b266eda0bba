// Requesters through SDL's message box, echoed on standard error.
#include "requester.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace platform {

// Echoes a requester to standard error, then offers it to the registered handler and falls back to
// a blocking SDL message box.
static RequesterHandler Handler = nullptr;

void SetRequesterHandler(RequesterHandler handler) { Handler = handler; }

void ShowRequester(const std::string &title, const std::string &text, const std::string &button) {
  fprintf(stderr, "%s: %s [%s]\n", title.c_str(), text.c_str(), button.c_str());
  const char *display = getenv("DISPLAY");
  // An empty DISPLAY counts as none, while the other variable works by mere presence, even when
  // set to 0.
  if (!display || !*display || getenv("QVL_NO_REQUESTER_WINDOW")) return;
  if (Handler && Handler(title, text, button)) return;
  // The lone button takes both Return and Escape, so either key answers.
  SDL_MessageBoxButtonData b = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
                                button.c_str()};
  SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR, nullptr, title.c_str(), text.c_str(), 1, &b, nullptr};
  int answer;
  SDL_ShowMessageBox(&box, &answer);
}

}  // namespace platform
