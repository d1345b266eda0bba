// Stand-in for the host side of the controller layer until it exists: the
// event loop takes quit requests (window close, SIGINT, Escape) to the exit
// path and pause; ports are only remembered.
#include <SDL.h>

#include <cstdio>

#include "input/controls.h"
#include "options/gui_options.h"
#include "qvl_frontend.h"
#include "settings.h"

// Keeps controller types, their ids and joypad buttons in ControllerStandIn and polls SDL for
// quit, Escape and the pause key. Joystick opening and control mapping do nothing, so start-up and
// exit can call them at their usual places.
void QvlLoadGuiOptions() { QvlReadGuiOptionsFile(); }

void QvlSetDefaultControls(int flag) { (void)flag; }

// Ports count from 0 inside and from 1 in the message; a kind outside the name table is shown as
// "?".
void QvlReportControllers() {
  for (int port = 0; port < 2; port++) {
    int kind;
    int8_t a, b, c, d;
    QvlGetController(port, &kind, &a, &b, &c, &d);
    static const char *const names[7] = {"<none>", "Joypad", "Mouse", "Superscope", "Justifier", "MP5", "MacsRifle"};
    char text[64];
    snprintf(text, sizeof text, "Port %d: %s", port + 1, kind >= 0 && kind < 7 ? names[kind] : "?");
    QvlShowMessage(MSG_INFO, 0, text);
  }
}

void QvlSetController(int port, int type, int8_t id1, int8_t id2, int8_t id3, int8_t id4) {
  if (port < 0 || port > 1) return;
  // A bad type is reported and the port keeps its previous controller and ids.
  if (type < 0 || type > 6) {
    printf("Unknown controller type %d\n", type);
    return;
  }
  ControllerStandIn.Kind[port] = type;
  int8_t *ids = ControllerStandIn.Ids[port];
  ids[0] = id1, ids[1] = id2, ids[2] = id3, ids[3] = id4;
}

void QvlSetControllerCrosshair(int index, int number, const char *fg, const char *bg) {
  (void)number, (void)fg, (void)bg;
  // Only the index is checked; the crosshair settings are not stored.
  if (index < 0 || index > 5) fprintf(stderr, "QvlSetControllerCrosshair() called with invalid index\n");
}

int QvlLoadCrosshairFile(int slot, const char *name) {
  (void)slot;
  fprintf(stderr, "Cannot load crosshair file %s\n", name);
  return 0;
}

void QvlOpenJoysticks() {}
void QvlMapControls() {}
void QvlUnmapAllControls() {}

void QvlSetJoypadButtons(int joypad, uint16_t buttons) {
  // The whole button word is replaced, not merged; joypads outside 0 to 7 are ignored.
  if (joypad >= 0 && joypad < 8) ControllerStandIn.Buttons[joypad] = buttons;
}

void QvlProcessEvents(int block) {
  (void)block;
  // There is no queue to poll before SDL's event subsystem has been started.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      // QvlExit ends the program, so this case does not run on into the key case.
      case SDL_QUIT: QvlExit();
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE) QvlExit();
        if (e.key.keysym.sym == SDLK_p) EmulatorSettings.Paused = !EmulatorSettings.Paused;
        break;
      default: break;
    }
  }
}
