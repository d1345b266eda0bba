// The retained gadget tree and its input queue.
#include "reaction.h"

#include <algorithm>
#include <cstdio>

namespace ra {

// Keeps a window as a tree of owned gadgets plus a queue of inputs, with no drawing of its own.
// The User functions stand for what a person does: they check that the window takes the input,
// change the gadget if one is concerned, and then queue a result word, which HandleInput hands out
// in order of arrival. A tab change is the exception, as it queues nothing. Open and Iconify set
// the state flags those checks read and then tell the drawing layer through onShow. Dump writes
// the same tree as text.
const char *ClassName(Class c) {
  static const char *const names[] = {"window",   "layout",  "clicktab", "chooser", "checkbox", "integer",
                                      "string",   "listbrowser", "button", "space", "bitmap", "label"};
  return names[c];
}

// Takes ownership and returns a plain pointer for further setup. It stays valid as more children
// are added, since the vector moves only the unique_ptrs and not the gadgets.
Gadget *Gadget::Add(std::unique_ptr<Gadget> child) {
  if (!child) return nullptr;
  children.push_back(std::move(child));
  return children.back().get();
}

std::unique_ptr<Gadget> Make(Class cls, int id, const std::string &label) {
  auto g = std::make_unique<Gadget>();
  g->cls = cls;
  g->id = id;
  g->label = label;
  if (cls == LISTBROWSER) g->value = -1;
  if (cls == LAYOUT) g->horizontal = false;
  return g;
}

// Depth first, parent before children: with a duplicate id the first one met wins.
static Gadget *FindIn(Gadget *g, int id) {
  if (!g) return nullptr;
  if (g->id == id) return g;
  for (auto &c : g->children)
    if (Gadget *f = FindIn(c.get(), id)) return f;
  return nullptr;
}

// Id 0 means no id and is refused here, or the search would stop at the first gadget without one.
Gadget *Window::Find(int id) const { return id ? FindIn(root.get(), id) : nullptr; }

bool Window::Open() {
  open = true;
  iconified = false;
  if (onShow) onShow(true);
  return true;
}

bool Window::Iconify() {
  open = false;
  iconified = true;
  if (onShow) onShow(false);
  return true;
}

// An empty queue leaves *code as it was, so callers must test for WMHI_LASTMSG before reading it.
uint32_t Window::HandleInput(uint16_t *code) {
  if (queue.empty()) return WMHI_LASTMSG;
  auto [result, c] = queue.front();
  queue.pop_front();
  if (code) *code = c;
  return result;
}

bool Window::Accepts(const Gadget *g) const { return g && g->enabled && open && !busy && requests.empty(); }

bool Window::UserChoose(int id, int value) {
  Gadget *g = Find(id);
  if (!Accepts(g)) return false;
  switch (g->cls) {
    case CHOOSER:
      if (value < 0 || value >= int(g->labels.size())) return false;
      g->value = value;
      break;
    case INTEGER:
      g->value = std::clamp(value, g->minValue, g->maxValue);
      // The queued code has to match the stored number: with limits 1 to 99, a value of 150 is
      // stored and sent as 99. Only the low 16 bits fit in the code, so the full integer is read
      // from the gadget.
      value = g->value;
      break;
    case LISTBROWSER:
      if (value < 0 || value >= int(g->rows.size())) return false;
      g->value = value;
      g->relEvent = LBRE_NORMAL;
      break;
    case CHECKBOX:
    case BUTTON:
      if (g->readOnly) return false;
      g->selected = value != 0;
      value = g->selected;
      break;
    default:
      return false;
  }
  Queue(WMHI_GADGETUP | uint32_t(id), uint16_t(value));
  return true;
}

bool Window::UserClick(int id) {
  Gadget *g = Find(id);
  if (!Accepts(g) || g->readOnly) return false;
  // Going through UserChoose stores the flipped state and queues it as the code; a plain button
  // below queues 0 and keeps no state.
  if (g->cls == CHECKBOX || (g->cls == BUTTON && g->toggle)) return UserChoose(id, !g->selected);
  if (g->cls != BUTTON) return false;
  Queue(WMHI_GADGETUP | uint32_t(id), 0);
  return true;
}

bool Window::UserText(int id, const std::string &text) {
  Gadget *g = Find(id);
  if (!Accepts(g) || g->cls != STRING) return false;
  // The limit counts the terminating zero, so maxChars 8 keeps 7 characters.
  g->text = g->maxChars ? text.substr(0, g->maxChars - 1) : text;
  Queue(WMHI_GADGETUP | uint32_t(id), 0);
  return true;
}

bool Window::UserDoubleClick(int id, int row) {
  Gadget *g = Find(id);
  if (!Accepts(g) || g->cls != LISTBROWSER || row < 0 || row >= int(g->rows.size())) return false;
  g->value = row;
  g->relEvent = LBRE_DOUBLECLICK;
  Queue(WMHI_GADGETUP | uint32_t(id), uint16_t(row));
  return true;
}

bool Window::UserTab(Gadget *tabs, int page) {
  if (!tabs || !open || busy || !requests.empty() || page < 0 || page >= int(tabs->labels.size())) return false;
  tabs->value = page;  // the page group follows without a release of its own
  return true;
}

void Window::UserRawKey(uint16_t code) {
  if (open && !busy && requests.empty()) Queue(WMHI_RAWKEY, code);
}
void Window::UserVanillaKey(uint16_t ch) {
  if (open && !busy && requests.empty()) Queue(WMHI_VANILLAKEY, ch);
}
void Window::UserClose() {
  if (open && !busy && requests.empty()) Queue(WMHI_CLOSEWINDOW, 0);
}
void Window::UserIconify() {
  if (open && !busy && requests.empty()) Queue(WMHI_ICONIFY, 0);
}
void Window::UserUniconify() {
  // This input belongs to a window that is not open, so it skips the usual test, which an
  // iconified window would fail.
  if (iconified) Queue(WMHI_UNICONIFY, 0);
}

// Keeps each quoted value on one line of the dump: a newline becomes a backslash and n, other
// control bytes a question mark. The unsigned cast lets UTF-8 bytes from 0x80 up pass unchanged.
static std::string Quote(const std::string &s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '\n')
      q += "\\n";
    else if (c == '"' || c == '\\')
      q += std::string("\\") + c;
    else if ((unsigned char)c < 0x20)
      q += '?';
    else
      q += c;
  }
  return q + "\"";
}

static void DumpGadget(const Gadget *g, int depth, std::string &out) {
  std::string line(size_t(depth) * 2, ' ');
  line += ClassName(g->cls);
  if (g->id) line += " id=" + std::to_string(g->id);
  if (!g->label.empty()) line += " label=" + Quote(g->label);
  if (!g->frameTitle.empty()) line += " frame=" + Quote(g->frameTitle);
  line += std::string(" enabled=") + (g->enabled ? "1" : "0");
  line += std::string(" selected=") + (g->selected ? "1" : "0");
  if (g->cls == CHOOSER || g->cls == INTEGER || g->cls == LISTBROWSER || g->cls == CLICKTAB)
    line += " value=" + std::to_string(g->value);
  if (g->cls == CHOOSER) line += " entries=" + std::to_string(g->labels.size());
  if (!g->text.empty()) line += " text=" + Quote(g->text);
  if (!g->image.Empty()) line += " image=" + Quote(g->image.file);
  if (!g->font.empty()) line += " font=" + Quote(g->font) + "/" + std::to_string(g->fontSize);
  if (!g->image.Empty() && g->image.w > 0)
    line += " imagerect=" + std::to_string(g->image.x) + "," + std::to_string(g->image.y) + "," +
            std::to_string(g->image.w) + "," + std::to_string(g->image.h);
  if (!g->hint.empty()) line += " hint=" + Quote(g->hint);
  // A gadget that the last frame did not draw, such as one on a hidden page, has drawX -1 and gets
  // no rect.
  if (g->drawX >= 0)
    line += " rect=" + std::to_string(g->drawX) + "," + std::to_string(g->drawY) + "," + std::to_string(g->drawW) +
            "," + std::to_string(g->drawH);
  out += line + "\n";
  if (g->cls == CHOOSER || g->cls == CLICKTAB)
    for (size_t i = 0; i < g->labels.size(); i++)
      out += std::string(size_t(depth) * 2 + 2, ' ') + "entry " + std::to_string(i) + " " + Quote(g->labels[i]) + "\n";
  if (g->cls == LISTBROWSER)
    for (size_t i = 0; i < g->rows.size(); i++) {
      std::string r = std::string(size_t(depth) * 2 + 2, ' ') + "row " + std::to_string(i) + " " +
                      Quote(g->rows[i].picture.file);
      for (const std::string &c : g->rows[i].columns) r += " " + Quote(c);
      out += r + "\n";
    }
  for (auto &c : g->children) DumpGadget(c.get(), depth + 1, out);
}

std::string Window::Dump() const {
  std::string out = "window title=" + Quote(title) + " open=" + (open ? "1" : "0") +
                    " iconified=" + (iconified ? "1" : "0") + " size=" + std::to_string(width) + "x" +
                    std::to_string(height) + " fade=" + std::to_string(fadeTime) + "\n";
  for (const Request &r : requests)
    out += "  requester title=" + Quote(r.title) + " text=" + Quote(r.text) + " button=" + Quote(r.button) + "\n";
  if (root) DumpGadget(root.get(), 1, out);
  return out;
}

}  // namespace ra
