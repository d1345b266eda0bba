// ReAction-lite: a retained tree of window gadgets (window, layout, clicktab
// pages, chooser, checkbox, integer, string, listbrowser, button, space,
// bitmap and label images) and the window's input queue, which hands out
// WMHI classes and codes the way a ReAction window object does. Drawing is
// reaction_imgui's; this part needs no display.
#pragma once
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ra {

enum Class { WINDOW, LAYOUT, CLICKTAB, CHOOSER, CHECKBOX, INTEGER, STRING, LISTBROWSER, BUTTON, SPACE, BITMAP, LABEL };
const char *ClassName(Class c);

// Input classes in the upper 16 bits of HandleInput's result.
constexpr uint32_t WMHI_LASTMSG = 0;
constexpr uint32_t WMHI_CLASSMASK = 0xFFFF0000u;
constexpr uint32_t WMHI_GADGETMASK = 0x0000FFFFu;
constexpr uint32_t WMHI_CLOSEWINDOW = 1u << 16;
constexpr uint32_t WMHI_GADGETUP = 2u << 16;
constexpr uint32_t WMHI_ICONIFY = 3u << 16;
constexpr uint32_t WMHI_UNICONIFY = 4u << 16;
constexpr uint32_t WMHI_RAWKEY = 5u << 16;
constexpr uint32_t WMHI_VANILLAKEY = 6u << 16;

// How the list browser's last row release came: a click or a double click.
enum { LBRE_NORMAL = 1, LBRE_DOUBLECLICK = 2 };

// A picture: a file, or a rectangle of one (a frame of an image strip).
struct Image {
  std::string file;
  int x = 0, y = 0, w = 0, h = 0;  // w 0: the whole picture
  bool Empty() const { return file.empty(); }
};

struct ListRow {
  Image picture;  // column 0
  std::vector<std::string> columns;  // columns 1..n
};

struct Gadget {
  Class cls = SPACE;
  int id = 0;                      // 0: no id
  std::string label, hint, frameTitle;
  bool enabled = true, selected = false;
  bool horizontal = false;         // layouts: a row instead of a column
  bool centred = false, bold = false, readOnly = false, toggle = false;
  bool evenSize = false;           // rows: their text buttons share the row's width
  bool grows = false;              // takes the room a window has beyond its layout's minimum
  int value = 0;                   // chooser entry, integer, list row (-1 none), shown page
  int minValue = INT_MIN, maxValue = INT_MAX;
  std::string text;                // string and text buttons, label images; a label's
                                   // style marks are ESC "b" bold, "i" italic, "u"
                                   // underlined, "n" plain, each until the next
  size_t maxChars = 0;             // string: limit counting the terminating zero
  bool hotkey = false;             // string: takes the name of a pressed key
  std::vector<std::string> labels; // chooser entries, clicktab names, list column titles
  std::vector<ListRow> rows;
  int minRows = 0, minWidth = 0, minHeight = 0;
  int relEvent = LBRE_NORMAL;
  Image image, selectedImage, disabledImage;
  std::string font;                // a text's font by its system name; "" the window's
  int fontSize = 0;
  std::vector<std::unique_ptr<Gadget>> children;
  // Set by the drawing layer: where the gadget was last drawn (window pixels).
  int drawX = -1, drawY = -1, drawW = 0, drawH = 0;

  Gadget *Add(std::unique_ptr<Gadget> child);
};

std::unique_ptr<Gadget> Make(Class cls, int id = 0, const std::string &label = "");

struct Window {
  std::string title, screenTitle, iconifiedTitle;
  int width = 0, height = 0;       // inner size asked for (1: the layout's minimum, -1: the screen's)
  uint32_t fadeTime = 0;           // microseconds of fading in and out
  bool open = false, iconified = false;
  bool busy = false;   // input blocked with a busy pointer
  std::unique_ptr<Gadget> root;
  std::vector<std::pair<int, std::string>> hints;  // window hint table
  // Told when the window opens (true) or iconifies (false), so a drawing
  // layer can follow at once, also before a long blocking call.
  std::function<void(bool)> onShow;

  // A requester over the window: while one is open it takes every input
  // and the window's gadgets take none. Further ones wait their turn.
  struct Request {
    std::string title, text, button;
  };
  void ShowRequest(const Request &r) { requests.push_back(r); }
  const Request *OpenRequest() const { return requests.empty() ? nullptr : &requests.front(); }
  void AnswerRequest() {
    if (!requests.empty()) requests.pop_front();
  }

  Gadget *Find(int id) const;
  // WM_OPEN / WM_ICONIFY: true when the window is open (iconified) after it.
  bool Open();
  bool Iconify();
  // WM_HANDLEINPUT: the next queued input, or WMHI_LASTMSG.
  uint32_t HandleInput(uint16_t *code);
  bool Pending() const { return !queue.empty(); }

  // What a user does; each updates the gadget as the class would and queues
  // its release. Inputs to a disabled gadget, or while the window is closed,
  // busy or showing a requester, are dropped (false).
  bool UserChoose(int id, int value);      // chooser entry, integer, list row, checkbox/button state
  bool UserClick(int id);                  // checkbox or button: toggles / presses
  bool UserText(int id, const std::string &text);
  bool UserDoubleClick(int id, int row);
  bool UserTab(Gadget *tabs, int page);
  void UserRawKey(uint16_t code);
  void UserVanillaKey(uint16_t ch);
  void UserClose();
  void UserIconify();
  void UserUniconify();

  // Prints the tree: one line per gadget, indented by depth.
  std::string Dump() const;

 private:
  std::deque<std::pair<uint32_t, uint16_t>> queue;
  std::deque<Request> requests;
  bool Accepts(const Gadget *g) const;
  void Queue(uint32_t result, uint16_t code) { queue.emplace_back(result, code); }
};

}  // namespace ra
