// Draws a ReAction-lite window with Dear ImGui (SDL2 and OpenGL 3) and turns
// the user's clicks and keys into the window's inputs.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "reaction.h"

struct SDL_Window;
struct ImFont;

namespace platform {

class ImguiDisplay {
 public:
  bool keepFrames = false;  // keep each frame's pixels for Screenshot
  // A user's window: Frame draws only when something changed (an input, a
  // window event, a Wake) and Wait sleeps until then. Otherwise (a script
  // of inputs) every Frame draws.
  bool interactive = false;
  ~ImguiDisplay() { Close(); }
  // Until an event comes or a frame is due (at most a quarter of a second,
  // so the caller can look at its own signals).
  void Wait();
  // From any thread: something shown changed (an animation's frame); the
  // next Frame draws.
  static void Wake();
  // Frames drawn and presented since Open.
  unsigned long FramesPresented() const { return presented; }
  // Opens the host window for w (its size, or the desktop's for a window of
  // width 0 or larger than the desktop). False when there is no display.
  bool Open(ra::Window &w);
  // Handles the host's pending events and draws one frame.
  void Frame(ra::Window &w);
  // Writes the last drawn frame as PNG (through a temporary file).
  bool Screenshot(const std::string &file);
  void Close();
  // A test hook: a left click at window pixel (x, y), drawn over three
  // frames (move, press, release) with the pointer set directly.
  void Click(ra::Window &w, int x, int y);
  // A test hook: a key (by its SDL name) pressed and released through the
  // host's event queue, then a frame drawn. False for an unknown name.
  bool Press(ra::Window &w, const std::string &keyName);

 private:
  struct Texture {
    unsigned id = 0;
    int width = 0, height = 0;
  };
  const Texture *TextureOf(const std::string &file);
  // stretch: the width a column fills (0: its own), which its centred rows
  // centre in, as a layout group stretches to its parent.
  void Draw(ra::Window &w, ra::Gadget &g, float stretch = 0);
  // The layout's minimum size over every page, in window pixels.
  void MeasureLayout(ra::Window &w, int *width, int *height);
  void LoadFonts(const ra::Gadget &g);
  void DrawImage(const ra::Image &im, bool dim, int minWidth = 0, int minHeight = 0);
  SDL_Window *window = nullptr;
  ra::Window *shown = nullptr;
  void *context = nullptr;
  std::map<std::string, Texture> textures;
  ra::Gadget *capturing = nullptr;  // key field waiting for a key
  std::map<const ra::Gadget *, int> shownPage;
  int width = 0, height = 0;
  int testX = -1, testY = -1, testDown = 0;  // the Click hook's pointer
  std::vector<unsigned char> lastFrame;
  float extraW = 0, extraH = 0;  // the window's room beyond the layout's minimum
  // Per page: the layout's minimum size with it shown, the room beyond that.
  std::vector<std::pair<float, float>> pageSizes, pageExtra;
  float buttonWidth = 0;         // set by an even row for its text buttons
  bool popupOpen = false;   // a chooser's list was open in the last frame
  bool closePopup = false;  // Escape came while it was: this frame closes it
  int measurePage = -1;  // while measuring: the page the tab strip shows
  std::map<const ra::Gadget *, float> lastWidth;  // rows as last drawn
  std::map<std::string, ImFont *> fonts;          // "name/size"
  int settle = 0;            // frames still to draw after an input (ImGui settles over two)
  bool due = false;          // Wait timed out with a field being edited: its caret blinks
  unsigned long presented = 0;
  int swallowKey = 0;        // the key that answered a requester: its text and release go nowhere
  bool trace = false;        // QVL_GUI_TRACE: the frame count, the requesters shown and answered
  int tracedX = -1, tracedY = -1;  // the requester's button as last drawn
  bool reported = false;           // ... and told (once it stood still)
  bool editing = false;            // a field took the keys in the last frame
  void DrawRequester(ra::Window &w, const ra::Window::Request &r);
};

// The key name a hot-key field gives an SDL key code ("CURSOR_LEFT", "a").
std::string KeyNameOf(int sdlKey);

}  // namespace platform
