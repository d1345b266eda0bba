// Dear ImGui drawing of the gadget tree.
#include "reaction_imgui.h"

#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "paths.h"

namespace platform {

// The event type Wake posts; 0 while no display is open.
static std::atomic<Uint32> WakeEvent{0};

// Turns an SDL key code into the word stored for a key field. The table is asked first, then
// printable ASCII stands for itself ('a' gives "a"), then SDL's own name is used. An empty result
// means the key cannot be stored, and Frame then ends the capture with the field unchanged.
std::string KeyNameOf(int key) {
  // The platform's names for the keys that have one; the emulator's key
  // table takes these and SDL's own names.
  static const struct {
    int key;
    const char *name;
  } names[] = {{SDLK_LEFT, "CURSOR_LEFT"}, {SDLK_RIGHT, "CURSOR_RIGHT"}, {SDLK_UP, "CURSOR_UP"},
               {SDLK_DOWN, "CURSOR_DOWN"}, {SDLK_SPACE, "SPACE"},        {SDLK_RETURN, "RETURN"},
               {SDLK_PAGEUP, "PAGE_UP"},   {SDLK_PAGEDOWN, "PAGE_DOWN"}, {SDLK_TAB, "TAB"},
               {SDLK_BACKSPACE, "BACKSPACE"}, {SDLK_DELETE, "DEL"},      {SDLK_HOME, "HOME"},
               {SDLK_END, "END"},          {SDLK_INSERT, "INSERT"},      {SDLK_LSHIFT, "LSHIFT"},
               {SDLK_RSHIFT, "RSHIFT"},    {SDLK_LCTRL, "CONTROL"},      {SDLK_LALT, "LALT"},
               {SDLK_RALT, "RALT"},        {SDLK_LGUI, "LCOMMAND"},      {SDLK_RGUI, "RCOMMAND"},
               {SDLK_CAPSLOCK, "CAPSLOCK"}, {SDLK_PAUSE, "BREAK"}};
  for (const auto &n : names)
    if (n.key == key) return n.name;
  if (key > 32 && key < 127) return std::string(1, char(key));
  // The options file keeps one word per value: a name with a blank cannot
  // be stored, so such a key is not taken.
  std::string sdl = SDL_GetKeyName(SDL_Keycode(key));
  return sdl.find(' ') == std::string::npos ? sdl : "";
}

// Brings up SDL, the GL context and ImGui in that order, then measures the tree and shows the
// window at its final size. The order matters: textures and fonts need the context, and measuring
// needs the fonts. After success w must outlive the display or Close must come first, since its
// address is kept in shown.
bool ImguiDisplay::Open(ra::Window &w) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing (an
  // off-screen one draws on for ever where no one can see or answer the
  // window); those count only when asked for by name.
  const char *driver = SDL_GetCurrentVideoDriver(), *asked = getenv("SDL_VIDEODRIVER");
  if (!driver || ((!strcmp(driver, "offscreen") || !strcmp(driver, "dummy") || !strcmp(driver, "evdev")) &&
                  !(asked && SDL_strcasecmp(asked, driver) == 0))) {
    const char *x = getenv("DISPLAY");
    fprintf(stderr, "No display to open the window on (%s)\n",
            x && *x ? "the display could not be opened" : "DISPLAY is not set");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  Uint32 wake = SDL_RegisterEvents(1);
  WakeEvent = wake == Uint32(-1) ? 0 : wake;
  const char *t = getenv("QVL_GUI_TRACE");
  trace = t && *t;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_DisplayMode desktop;
  int dw = 1280, dh = 1024;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    dw = desktop.w;
    dh = desktop.h;
  }
  // The window opens hidden: its size is the layout's minimum (or the one
  // asked for, where larger), known once the tree has been laid out.
  window = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 64,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (!context) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(1);
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window, context);
  ImGui_ImplOpenGL3_Init("#version 130");
  // The first font added is ImGui's default, so this one has to come before LoadFonts. All fonts
  // must be in the atlas before MeasureLayout starts the first frame.
  ImGui::GetIO().Fonts->AddFontDefault();
  if (w.root) LoadFonts(*w.root);
  if (w.width < 0 || w.height < 0) {
    width = dw;
    height = dh;
  } else {
    int minW = 0, minH = 0;
    MeasureLayout(w, &minW, &minH);
    // The layout's minimum wins over a smaller request and the desktop caps both: asked 1, minimum
    // 700, desktop 1280 gives 700; a minimum of 1400 gives 1280.
    width = std::min(dw, std::max(w.width, minW));
    height = std::min(dh, std::max(w.height, minH));
  }
  // A window larger than its layout (the screen's size) gives the room to
  // the gadgets that grow.
  if (w.root) {
    int minW = 0, minH = 0;
    MeasureLayout(w, &minW, &minH);
    extraW = float(std::max(0, width - minW));
    extraH = float(std::max(0, height - minH));
    // Each page by its own size: a page narrower than the widest has more.
    pageExtra.clear();
    // For a window 800 wide and a page that needs 600, the page's growing list gets 200 more; a
    // page wider than the window gets 0, never a negative amount.
    for (const auto &size : pageSizes)
      pageExtra.emplace_back(std::max(0.0f, float(width) - size.first), std::max(0.0f, float(height) - size.second));
  }
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(window);
  shown = &w;
  // The hook captures this, so Close has to clear it before the display goes away.
  w.onShow = [this](bool open) {
    if (open)
      SDL_RestoreWindow(window);
    else
      SDL_MinimizeWindow(window);
    // Pumping lets the window system see the change now, even if the program does not come back to
    // Frame for a while; the events stay queued for Frame.
    SDL_PumpEvents();
  };
  return true;
}

// The host's files for the font names the tree uses; a name without one
// keeps the window's font.
void ImguiDisplay::LoadFonts(const ra::Gadget &g) {
  if (!g.font.empty() && g.fontSize > 0) {
    std::string key = g.font + "/" + std::to_string(g.fontSize);
    if (!fonts.count(key)) {
      static const struct {
        const char *name;
        const char *files[3];
      } known[] = {{"Bitstream Vera Sans Bold Oblique.font",
                    {"/usr/share/fonts/truetype/ttf-bitstream-vera/VeraBI.ttf",
                     // DejaVu grew from Vera and keeps its shapes.
                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", nullptr}}};
      ImFont *font = nullptr;
      for (const auto &k : known)
        if (g.font == k.name)
          for (const char *file : k.files)
            if (!font && file && Readable(file))
              font = ImGui::GetIO().Fonts->AddFontFromFileTTF(file, float(g.fontSize));
      // A font with no readable file is stored as null, so the search is not repeated and the
      // drawing code falls back to the current font. The key joins name and size, as one name at
      // two sizes needs two fonts.
      fonts[key] = font;
    }
  }
  for (const auto &c : g.children) LoadFonts(*c);
}

// Finds the size the window needs by drawing the tree into frames that are ended but never
// rendered. Without a root the outputs are left as they were, so callers set them first. pageSizes
// keeps each page's own size, the outputs the largest over all pages.
void ImguiDisplay::MeasureLayout(ra::Window &w, int *outW, int *outH) {
  if (!w.root) return;
  // Every page once, each laid out in a small window whose items run past
  // its edge; the group around the tree is the size they need.
  int pages = 1;
  std::vector<ra::Gadget *> todo{w.root.get()};
  while (!todo.empty()) {
    ra::Gadget *g = todo.back();
    todo.pop_back();
    // One page number drives every tab gadget, so the count is taken from the one with the most
    // pages; a gadget with fewer draws only its strip for the rest.
    if (g->cls == ra::CLICKTAB) pages = std::max(pages, int(g->children.size()));
    for (auto &c : g->children) todo.push_back(c.get());
  }
  ImGuiStyle &style = ImGui::GetStyle();
  float maxW = 0, maxH = 0;
  pageSizes.assign(size_t(pages), {0.0f, 0.0f});
  for (int pass = 0; pass < 2; pass++)  // the second pass centres with the first one's widths
    for (int p = 0; p < pages; p++) {
      // While this is 0 or more, Draw lays out that page whatever tab is selected, and leaves out
      // the stretching of even rows and growing lists. It is set back to -1 below, which normal
      // drawing relies on.
      measurePage = p;
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplSDL2_NewFrame();
      // This has to follow the SDL backend's call, which sets the display size from the 64 by 64
      // window.
      ImGui::GetIO().DisplaySize = ImVec2(4096, 4096);
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(64, 64));
      ImGui::Begin("##measure", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs);
      ImGui::BeginGroup();
      Draw(w, *w.root);
      ImGui::EndGroup();
      ImVec2 size = ImGui::GetItemRectSize();
      ImGui::End();
      ImGui::EndFrame();
      maxW = std::max(maxW, size.x);
      maxH = std::max(maxH, size.y);
      // Only the second pass counts here, as centred rows get their offsets from widths stored in
      // the first. The padding is that of both edges, and the extra pixel covers the fraction lost
      // when a size is cut to an integer.
      if (pass == 1)
        pageSizes[size_t(p)] = {size.x + style.WindowPadding.x * 2 + 1, size.y + style.WindowPadding.y * 2 + 1};
    }
  measurePage = -1;
  *outW = int(maxW + style.WindowPadding.x * 2 + 1);
  *outH = int(maxH + style.WindowPadding.y * 2 + 1);
}

// Undoes Open in reverse. Textures go while the GL context still exists, the ImGui backends before
// the ImGui context, and the GL context before its window. A second call finds window null and
// does nothing.
void ImguiDisplay::Close() {
  if (!window) return;
  WakeEvent = 0;
  if (trace) fprintf(stderr, "trace: frames presented %lu\n", presented);
  if (shown) shown->onShow = nullptr;
  shown = nullptr;
  for (auto &t : textures)
    if (t.second.id) glDeleteTextures(1, &t.second.id);
  textures.clear();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  window = nullptr;
  context = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const ImguiDisplay::Texture *ImguiDisplay::TextureOf(const std::string &file) {
  if (file.empty()) return nullptr;
  auto it = textures.find(file);
  if (it != textures.end()) return it->second.id ? &it->second : nullptr;
  // The entry is made before loading, so a file that fails stays in the map as tried and is not
  // opened again in every frame.
  Texture &t = textures[file];
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, FindPath(file).c_str())) return nullptr;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return nullptr;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  t.width = int(image.width);
  t.height = int(image.height);
  return &t;
}

// Draws a picture in one of three ways: at its own size, scaled up to a minimum width, or fitted
// into an area when both minimums are given. A missing picture still takes up the area, or 8 by 8
// pixels without one, so the items around it stay put.
void ImguiDisplay::DrawImage(const ra::Image &im, bool dim, int minWidth, int minHeight) {
  const Texture *t = TextureOf(im.file);
  if (!t || t->width <= 0 || t->height <= 0) {
    ImGui::Dummy(minWidth > 0 && minHeight > 0 ? ImVec2(float(minWidth), float(minHeight)) : ImVec2(8, 8));
    return;
  }
  float x0 = 0, y0 = 0, x1 = 1, y1 = 1, w = float(t->width), h = float(t->height);
  if (im.w > 0 && im.h > 0) {
    x0 = float(im.x) / float(t->width);
    y0 = float(im.y) / float(t->height);
    x1 = float(im.x + im.w) / float(t->width);
    y1 = float(im.y + im.h) / float(t->height);
    w = float(im.w);
    h = float(im.h);
  }
  ImVec4 tint = dim ? ImVec4(0.35f, 0.35f, 0.35f, 1) : ImVec4(1, 1, 1, 1);
  if (minWidth > 0 && minHeight > 0) {
    // A picture with an area of its own (the cover preview) is scaled to
    // fit it, up or down, keeping its shape, and centred in it: a large one
    // never covers what lies around the area.
    ImVec2 area{float(minWidth), float(minHeight)}, at = ImGui::GetCursorScreenPos();
    // The smaller ratio fits both ways: a 400 by 400 picture in a 200 by 100 area gets scale 0.25,
    // so it is drawn 100 by 100 with 50 pixels free on either side.
    float scale = std::min(area.x / w, area.y / h);
    ImVec2 size(w * scale, h * scale);
    ImVec2 a(at.x + float(int((area.x - size.x) / 2)), at.y + float(int((area.y - size.y) / 2)));
    ImGui::Dummy(area);
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(intptr_t(t->id)), a,
                                         ImVec2(a.x + size.x, a.y + size.y), ImVec2(x0, y0), ImVec2(x1, y1),
                                         ImGui::GetColorU32(tint));
    return;
  }
  // A picture with a minimum width only is scaled up to it.
  if (minWidth > 0 && w < float(minWidth)) {
    // Height first, while w still holds the old width: 32 by 16 with minimum 64 becomes 64 by 32.
    h = h * float(minWidth) / w;
    w = float(minWidth);
  }
  ImGui::Image(reinterpret_cast<ImTextureID>(intptr_t(t->id)), ImVec2(w, h), ImVec2(x0, y0), ImVec2(x1, y1), tint);
}

// Labels mark their shortcut letter with an underscore, which is not shown.
static std::string Shown(const std::string &label) {
  std::string s;
  for (char c : label)
    if (c != '_') s += c;
  return s;
}

// A field's label stands before it, on its line, so it names that field and
// not the next one in a row.
static void LabelBefore(const ra::Gadget &g) {
  if (g.label.empty()) return;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(Shown(g.label).c_str());
  ImGui::SameLine();
}

// Multi-line text with the label's style marks (ESC and "b", "i", "u", "n"),
// each until the next: bold drawn twice a pixel apart, italic by slanting
// the glyphs, underlined with a line under them. Any font has all three.
static void DrawStyledText(const std::string &text) {
  ImDrawList *dl = ImGui::GetWindowDrawList();
  ImVec2 origin = ImGui::GetCursorScreenPos();
  float lineH = ImGui::GetTextLineHeight(), widest = 0;
  ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  bool bold = false, italic = false, underline = false;
  int lines = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    float x = origin.x, y = origin.y + lineH * float(lines);
    for (size_t i = at; i < end;) {
      if (text[i] == '\033' && i + 1 < end) {
        char m = text[i + 1];
        if (m == 'b') bold = true;
        if (m == 'i') italic = true;
        if (m == 'u') underline = true;
        if (m == 'n') bold = italic = underline = false;
        i += 2;
        continue;
      }
      size_t stop = text.find('\033', i);
      if (stop == std::string::npos || stop > end) stop = end;
      const char *b = text.c_str() + i, *e = text.c_str() + stop;
      float w = ImGui::CalcTextSize(b, e).x + (bold ? 1 : 0);
      // Remembers where this run's vertices start, so the slant below moves only them, the second
      // bold copy included.
      int first = dl->VtxBuffer.Size;
      dl->AddText(ImVec2(x, y), colour, b, e);
      if (bold) dl->AddText(ImVec2(x + 1, y), colour, b, e);
      if (italic)
        for (int v = first; v < dl->VtxBuffer.Size; v++) dl->VtxBuffer[v].pos.x += (y + lineH - dl->VtxBuffer[v].pos.y) * 0.22f;
      if (underline) dl->AddRectFilled(ImVec2(x, y + lineH - 1), ImVec2(x + w, y + lineH), colour);
      x += w;
      i = stop;
    }
    widest = std::max(widest, x - origin.x);
    lines++;
    at = end + 1;
  }
  // The draw list does not move ImGui's cursor, so this reserves the text's area. Empty text still
  // takes one line.
  ImGui::Dummy(ImVec2(std::max(widest, 1.0f), lineH * float(std::max(lines, 1))));
}

// Stores the rectangle of the item or group submitted last, so its place in the caller matters.
// ImGui's screen coordinates equal window pixels here, as Frame puts the main window at 0, 0.
static void Record(ra::Gadget &g) {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  g.drawX = int(a.x);
  g.drawY = int(a.y);
  g.drawW = int(b.x - a.x);
  g.drawH = int(b.y - a.y);
}

// Submits one gadget and its children to ImGui and passes what the user did to the window's User
// functions, which decide whether it counts. stretch is the width a parent offers, 0 for none. The
// same code serves measuring and drawing, told apart by measurePage.
void ImguiDisplay::Draw(ra::Window &w, ra::Gadget &g, float stretch) {
  ImGui::PushID(&g);
  bool disabled = !g.enabled;
  switch (g.cls) {
    case ra::LAYOUT: {
      bool framed = !g.frameTitle.empty();
      if (framed) ImGui::BeginGroup();
      if (framed) ImGui::Dummy(ImVec2(4, 2));
      ImGui::BeginGroup();
      if (framed && g.frameTitle != " ") ImGui::TextColored(ImVec4(0.55f, 0.75f, 1, 1), "%s", g.frameTitle.c_str());
      bool first = true;
      // A column fills what its parent gives it, less its frame; a row's
      // items keep their own sizes.
      float fill = g.horizontal ? 0 : stretch > 0 ? stretch - (framed ? 8 : 0) : lastWidth[&g];
      // An even row: its text buttons share what the spacers and gaps leave.
      float evenWidth = 0;
      if (g.horizontal && g.evenSize && stretch > 0 && measurePage < 0) {
        int buttons = 0;
        float fixed = ImGui::GetStyle().ItemSpacing.x * float(g.children.size() > 0 ? g.children.size() - 1 : 0);
        for (auto &c : g.children) {
          if (c->cls == ra::BUTTON && c->image.Empty() && !c->label.empty())
            buttons++;
          else if (c->cls == ra::SPACE)
            fixed += 2;
        }
        // For example, 400 offered to three buttons without a frame or spacers, with gaps of 8:
        // 400 - 16 leaves 384, so each gets 128. The width never falls below 40.
        if (buttons) evenWidth = std::max(40.0f, (stretch - (framed ? 8 : 0) - fixed) / float(buttons));
      }
      for (auto &c : g.children) {
        // Set again for each child, because a nested layout puts it back to 0 when it ends.
        buttonWidth = evenWidth;
        if (g.horizontal && !first) ImGui::SameLine();
        first = false;
        if (!g.horizontal && c->cls == ra::LAYOUT && c->horizontal && c->centred) {
          auto known = lastWidth.find(c.get());
          // Centres by the width the row had last time: a fill of 400 and a row of 300 move it 50
          // pixels.
          if (known != lastWidth.end() && fill > known->second)
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + float(int((fill - known->second) / 2)));
        }
        Draw(w, *c, !g.horizontal && c->cls == ra::LAYOUT && (!c->horizontal || c->evenSize) ? fill : 0);
      }
      buttonWidth = 0;
      ImGui::EndGroup();
      if (framed) {
        ImGui::Dummy(ImVec2(0, 1));
        ImGui::EndGroup();
        // A group frame: a border around the title and the children.
        ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        if (stretch > 0) b.x = std::max(b.x, a.x + stretch - 6);
        ImGui::GetWindowDrawList()->AddRect(ImVec2(a.x - 3, a.y), ImVec2(b.x + 3, b.y + 3),
                                            ImGui::GetColorU32(ImGuiCol_Border), 3.0f);
      }
      Record(g);
      lastWidth[&g] = ImGui::GetItemRectSize().x;
      break;
    }
    case ra::CLICKTAB: {
      if (measurePage >= 0) {
        // Measuring: the strip's height and one page, whichever is shown.
        ImGui::BeginGroup();
        ImGui::Dummy(ImVec2(1, ImGui::GetFrameHeight()));
        if (measurePage < int(g.children.size())) Draw(w, *g.children[size_t(measurePage)], 0);
        ImGui::EndGroup();
        break;
      }
      float pageFill = stretch > 0 ? stretch : ImGui::GetContentRegionAvail().x;
      ImGui::BeginGroup();
      if (ImGui::BeginTabBar("tabs")) {
        int &shown = shownPage.emplace(&g, -1).first->second;
        // The gadget's value differs from the tab last shown when something outside this drawing
        // changed it, as UserTab does, and also on the first drawing, where shown is -1. ImGui is
        // then told which tab to select.
        bool forced = shown != g.value;
        for (size_t i = 0; i < g.labels.size(); i++) {
          ImGuiTabItemFlags flags = forced && int(i) == g.value ? ImGuiTabItemFlags_SetSelected : 0;
          if (ImGui::BeginTabItem(Shown(g.labels[i]).c_str(), nullptr, flags)) {
            // In a forced frame ImGui may still report the old tab as open, so its answer must not
            // overwrite the value that was asked for.
            if (!forced) g.value = int(i);
            if (i < pageExtra.size()) {
              // Growing lists on this page read these, so they must be set before the page is
              // drawn.
              extraW = pageExtra[i].first;
              extraH = pageExtra[i].second;
            }
            if (i < g.children.size()) Draw(w, *g.children[i], pageFill);
            ImGui::EndTabItem();
          }
        }
        if (!forced || shown == -1) shown = g.value;
        if (forced) shown = g.value;
        ImGui::EndTabBar();
      }
      ImGui::EndGroup();
      break;
    }
    case ra::CHOOSER: {
      ImGui::BeginDisabled(disabled);
      const char *preview = g.value >= 0 && g.value < int(g.labels.size()) ? g.labels[size_t(g.value)].c_str() : "";
      float widest = 40;
      for (auto &l : g.labels) widest = std::max(widest, ImGui::CalcTextSize(l.c_str()).x);
      LabelBefore(g);
      ImGui::SetNextItemWidth(widest + 30);
      std::string id = "##c";
      if (ImGui::BeginCombo(id.c_str(), preview)) {
        // Frame reads this at its next call to tell whether Escape should close the list or go to
        // the program. Measuring must not touch it.
        if (measurePage < 0) popupOpen = true;
        if (closePopup) ImGui::CloseCurrentPopup();
        for (size_t i = 0; i < g.labels.size(); i++)
          if (ImGui::Selectable(g.labels[i].c_str(), int(i) == g.value)) w.UserChoose(g.id, int(i));
        ImGui::EndCombo();
      }
      ImGui::EndDisabled();
      Record(g);
      break;
    }
    case ra::CHECKBOX: {
      ImGui::BeginDisabled(disabled);
      // ImGui flips a local copy; the gadget changes only if UserChoose accepts it, so a refused
      // click shows the old state in the next frame.
      bool v = g.selected;
      if (ImGui::Checkbox(Shown(g.label).c_str(), &v)) w.UserChoose(g.id, v);
      ImGui::EndDisabled();
      Record(g);
      break;
    }
    case ra::INTEGER: {
      ImGui::BeginDisabled(disabled);
      // Typed in 64 bits, so a number too large for 32 comes to the field's
      // end instead of wrapping round to some other value.
      long long v = g.value;
      const long long step = 1, fast = 10;
      LabelBefore(g);
      ImGui::SetNextItemWidth(110);
      ImGui::InputScalar("##i", ImGuiDataType_S64, &v, &step, &fast, "%lld");
      // Clamped to int first so that the cast keeps the value; UserChoose then applies the
      // gadget's own limits.
      if (v != g.value) w.UserChoose(g.id, int(std::clamp<long long>(v, INT_MIN, INT_MAX)));
      ImGui::EndDisabled();
      Record(g);
      break;
    }
    case ra::STRING: {
      ImGui::BeginDisabled(disabled);
      std::string shown = capturing == &g ? "<press a key>" : g.text;
      ImGui::SetNextItemWidth(120);
      if (ImGui::Button((shown + "##k").c_str(), ImVec2(120, 0))) capturing = &g;
      ImGui::SameLine();
      ImGui::TextUnformatted(g.label.c_str());
      ImGui::EndDisabled();
      Record(g);
      break;
    }
    case ra::LISTBROWSER: {
      ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
      float rowHeight = ImGui::GetTextLineHeightWithSpacing() + 4;
      ImVec2 size(g.minWidth ? float(g.minWidth) : 420.0f, rowHeight * float(std::max(g.minRows, 4) + 1));
      if (g.grows && measurePage < 0) {
        size.x += extraW;
        size.y += extraH;
      }
      if (ImGui::BeginTable("roms", int(g.labels.size()), flags, size)) {
        for (auto &l : g.labels) ImGui::TableSetupColumn(l.c_str());
        ImGui::TableHeadersRow();
        for (size_t r = 0; r < g.rows.size(); r++) {
          ImGui::TableNextRow();
          ImGui::TableSetColumnIndex(0);
          ImGui::PushID(int(r));
          bool sel = int(r) == g.value;
          if (ImGui::Selectable("##row", sel, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick,
                                ImVec2(0, rowHeight))) {
            if (ImGui::IsMouseDoubleClicked(0))
              w.UserDoubleClick(g.id, int(r));
            else
              w.UserChoose(g.id, int(r));
          }
          ImGui::SameLine();
          const Texture *t = TextureOf(g.rows[r].picture.file);
          if (t)
            ImGui::Image(reinterpret_cast<ImTextureID>(intptr_t(t->id)), ImVec2(rowHeight * 1.4f, rowHeight - 2));
          // Column 0 holds the picture, so text c goes to column c + 1, and texts beyond the
          // titled columns are dropped.
          for (size_t c = 0; c < g.rows[r].columns.size() && c + 1 < g.labels.size(); c++) {
            ImGui::TableSetColumnIndex(int(c + 1));
            ImGui::TextUnformatted(g.rows[r].columns[c].c_str());
          }
          ImGui::PopID();
        }
        ImGui::EndTable();
      }
      Record(g);
      break;
    }
    case ra::BUTTON: {
      const ra::Image &im = g.selected && !g.selectedImage.Empty() ? g.selectedImage
                            : disabled && !g.disabledImage.Empty() ? g.disabledImage
                                                                   : g.image;
      if (!im.Empty()) {
        ImGui::BeginDisabled(disabled);
        if (g.readOnly) {
          DrawImage(im, disabled && g.disabledImage.Empty(), g.minWidth, g.minHeight);
        } else {
          if (g.selected) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.9f, 0.6f, 0.1f, 1));
          const Texture *t = TextureOf(im.file);
          bool clicked = false;
          if (t) {
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1, iw = float(t->width), ih = float(t->height);
            if (im.w > 0) {
              u0 = float(im.x) / iw;
              v0 = float(im.y) / ih;
              u1 = float(im.x + im.w) / iw;
              v1 = float(im.y + im.h) / ih;
              iw = float(im.w);
              ih = float(im.h);
            }
            if (g.minWidth) {
              // ImageButton adds 3 pixels of padding on each side, so 6 come off: a minWidth of 64
              // draws the picture 58 wide. Without minHeight the button is square.
              iw = float(g.minWidth) - 6;
              ih = float(g.minHeight ? g.minHeight : g.minWidth) - 6;
            }
            ImVec4 tint = disabled ? ImVec4(0.35f, 0.35f, 0.35f, 1) : ImVec4(1, 1, 1, 1);
            clicked = ImGui::ImageButton(reinterpret_cast<ImTextureID>(intptr_t(t->id)), ImVec2(iw, ih), ImVec2(u0, v0),
                                         ImVec2(u1, v1), 3, ImVec4(0, 0, 0, 0), tint);
          } else {
            clicked = ImGui::Button("##pic", ImVec2(float(g.minWidth ? g.minWidth : 26), float(g.minHeight ? g.minHeight : 26)));
          }
          if (g.selected) ImGui::PopStyleColor();
          // Only after the style colour is popped: UserClick flips selected on a toggle, and a
          // flip before the test above would leave the push without its pop.
          if (clicked) w.UserClick(g.id);
        }
        ImGui::EndDisabled();
      } else if (g.readOnly || g.label.empty()) {
        if (g.readOnly && !g.text.empty()) {
          auto font = fonts.find(g.font + "/" + std::to_string(g.fontSize));
          bool own = font != fonts.end() && font->second;
          if (own) ImGui::PushFont(font->second);
          ImGui::TextUnformatted(g.text.c_str());
          if (own) ImGui::PopFont();
        }
        else
          ImGui::Dummy(ImVec2(float(g.minWidth ? g.minWidth : 8), float(g.minHeight ? g.minHeight : 8)));
      } else {
        ImGui::BeginDisabled(disabled);
        if (ImGui::Button(Shown(g.label).c_str(), ImVec2(buttonWidth > 0 ? buttonWidth : 180, 0))) w.UserClick(g.id);
        ImGui::EndDisabled();
      }
      Record(g);
      break;
    }
    case ra::SPACE: ImGui::Dummy(ImVec2(2, 2)); break;
    case ra::LABEL: DrawStyledText(g.text); Record(g); break;
    default: break;
  }
  if (!g.hint.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", g.hint.c_str());
  ImGui::PopID();
}

static void ForgetRects(ra::Gadget &g) {
  g.drawX = g.drawY = -1;
  g.drawW = g.drawH = 0;
  for (auto &c : g.children) ForgetRects(*c);
}

// Makes a sleeping Wait return and asks for a new frame by posting an event, which SDL allows from
// any thread. The type is copied once, so the test and the post use the same value even if Close
// sets it to 0 between them.
void ImguiDisplay::Wake() {
  Uint32 type = WakeEvent;
  if (!type) return;
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

void ImguiDisplay::Wait() {
  // Sleeps only if the next Frame would have nothing to draw: settling frames or a due one return
  // at once, and a script's run does not wait.
  if (!window || !interactive || settle > 0 || due) return;
  // A field being edited shows a blinking caret: it is drawn a few times a
  // second; otherwise nothing is drawn until something happens.
  bool editing = ImGui::GetIO().WantTextInput;
  // A null event leaves what arrived in the queue for Frame to read. Only a timeout while editing
  // asks for a drawing.
  if (!SDL_WaitEventTimeout(nullptr, editing ? 100 : 250) && editing) due = true;
}

// Runs one turn: handles the waiting events, brings the host window into line with the open and
// iconified flags, then draws if there is a reason to. Apart from wake events, each event goes to
// the first taker in a fixed order: the key being swallowed, an open requester, a field waiting
// for a key, and last ImGui together with the window's own keys.
void ImguiDisplay::Frame(ra::Window &w) {
  if (!window) return;
  // A script's inputs draw every frame; a user's window only when something
  // changed, and for a couple of frames after an input while ImGui settles.
  bool draw = !interactive || settle > 0 || due;
  if (settle > 0) settle--;
  due = false;
  // Escape in an open list closes only the list, as a pop-up takes the keys
  // while it is open.
  bool listOpen = popupOpen;
  for (SDL_Event e; SDL_PollEvent(&e);) {
    // An iconified window shows no frames of an animation.
    if (e.type == WakeEvent) {
      draw = draw || !w.iconified;
      continue;
    }
    draw = true;
    // The decrement above has already run, so this frame and the two after it are drawn.
    settle = 2;
    // The key that answered a requester: its text and its release go nowhere.
    if (swallowKey && (e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING ||
                       ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == swallowKey))) {
      if (e.type == SDL_KEYUP) swallowKey = 0;
      continue;
    }
    if (w.OpenRequest()) {
      // A requester takes every input: the first key (or its button, or the
      // window's close gadget) answers it, and nothing reaches the window.
      bool closing = e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
      // A held key's repeats do not count, so a key pressed before the requester came up cannot
      // answer it by being held.
      if ((e.type == SDL_KEYDOWN && !e.key.repeat) || closing) {
        w.AnswerRequest();
        if (e.type == SDL_KEYDOWN) swallowKey = e.key.keysym.sym;
        if (trace) fprintf(stderr, "trace: requester answered\n");
        tracedX = tracedY = -1;
      } else if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP && e.type != SDL_TEXTINPUT &&
                 e.type != SDL_TEXTEDITING) {
        ImGui_ImplSDL2_ProcessEvent(&e);  // the pointer, for the requester's button
      }
      continue;
    }
    if (capturing && e.type == SDL_KEYDOWN) {
      std::string name = KeyNameOf(e.key.keysym.sym);
      if (!name.empty()) w.UserText(capturing->id, name);
      capturing = nullptr;
      continue;
    }
    ImGui_ImplSDL2_ProcessEvent(&e);
    ImGuiIO &io = ImGui::GetIO();
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) w.UserClose();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_RESTORED && w.iconified) w.UserUniconify();
    // Iconify clears open before it minimises the window, so the event from the program's own
    // minimising queues nothing.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MINIMIZED && w.open) w.UserIconify();
    if (e.type == SDL_KEYDOWN && !io.WantTextInput) {
      switch (e.key.keysym.sym) {
        case SDLK_UP: w.UserRawKey(0x4C); break;
        case SDLK_DOWN: w.UserRawKey(0x4D); break;
        case SDLK_KP_ENTER: w.UserRawKey(0x43); break;
        case SDLK_RETURN: w.UserRawKey(0x44); break;
        case SDLK_RIGHT: w.UserRawKey(0x4E); break;
        case SDLK_LEFT: w.UserRawKey(0x4F); break;
        case SDLK_ESCAPE:
          if (listOpen)
            closePopup = true;
          else
            w.UserVanillaKey(0x1B);
          break;
        default: break;
      }
    }
    // Takes text of exactly one byte, so plain ASCII; an accented letter is two or more bytes in
    // UTF-8 and is dropped.
    if (e.type == SDL_TEXTINPUT && !io.WantTextInput && e.text.text[0] && !e.text.text[1])
      w.UserVanillaKey((unsigned char)e.text.text[0]);
  }
  // The host window is made to follow the program's flags. This runs before the return below, so a
  // change takes effect even in a turn that draws nothing.
  Uint32 flags = SDL_GetWindowFlags(window);
  if (w.iconified && !(flags & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(window);
  if (w.open && (flags & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(window);
  if (!draw) return;
  if (w.root) ForgetRects(*w.root);  // only what this frame draws has a place
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Placed after the backend's call, which may set the mouse from the real pointer; the scripted
  // one must overwrite it before NewFrame reads it.
  if (testX >= 0) {
    ImGuiIO &io = ImGui::GetIO();
    io.MousePos = ImVec2(float(testX), float(testY));
    io.MouseDown[0] = testDown != 0;
  }
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
  ImGui::Begin("##main", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  bool blocked = w.busy || w.OpenRequest();
  if (blocked) ImGui::BeginDisabled();
  popupOpen = false;
  if (w.root) Draw(w, *w.root, ImGui::GetContentRegionAvail().x);
  closePopup = false;
  if (blocked) ImGui::EndDisabled();
  ImGui::End();
  // Comes after the main window has ended and outside its disabled block, so the requester's
  // button stays usable.
  if (const ra::Window::Request *r = w.OpenRequest()) DrawRequester(w, *r);
  ImGui::Render();
  glViewport(0, 0, width, height);
  glClearColor(0.12f, 0.12f, 0.14f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (keepFrames) {
  glFinish();
  // Read before the swap, after which the back buffer's contents are undefined.
  glReadBuffer(GL_BACK);
  lastFrame.resize(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, lastFrame.data());
  }
  SDL_GL_SwapWindow(window);
  if (++presented == 1 && trace) fprintf(stderr, "trace: first frame presented\n");
  bool editingNow = ImGui::GetIO().WantTextInput;
  if (trace && editingNow != editing) fprintf(stderr, "trace: %s\n", editingNow ? "editing a field" : "editing ended");
  editing = editingNow;
}

// Draws the requester at the head of the queue and answers it when its button is pressed. r refers
// to an entry of that queue, so it must not be used after AnswerRequest, which removes the entry.
void ImguiDisplay::DrawRequester(ra::Window &w, const ra::Window::Request &r) {
  // In the middle of the window, over the gadgets (drawn disabled).
  ImGui::SetNextWindowPos(ImVec2(float(width) / 2, float(height) / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowFocus();
  ImGui::Begin((r.title + "###requester").c_str(), nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(r.text.c_str());
  ImGui::Spacing();
  std::string label = Shown(r.button);
  float bw = std::max(80.0f, ImGui::CalcTextSize(label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2);
  float room = ImGui::GetContentRegionAvail().x;
  if (room > bw) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + float(int((room - bw) / 2)));
  bool answered = ImGui::Button((label + "##answer").c_str(), ImVec2(bw, 0));
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImGui::End();
  if (answered) {
    w.AnswerRequest();
    settle = 2;
    if (trace) fprintf(stderr, "trace: requester answered\n");
    tracedX = tracedY = -1;
    return;
  }
  // Told once it stands still (an auto-sized window takes a frame to size).
  int x = int((a.x + b.x) / 2), y = int((a.y + b.y) / 2);
  // A place that differs from the last one is only noted and another frame asked for; the place is
  // traced once two frames running agree.
  if (x != tracedX || y != tracedY) {
    settle = std::max(settle, 1);
    tracedX = x;
    tracedY = y;
    reported = false;
  } else if (!reported) {
    if (trace) fprintf(stderr, "trace: requester shown, button at %d %d\n", x, y);
    reported = true;
  }
}

// Plays a left click in four frames: move there, press, release, and one more for the result to
// show. ImGui needs the first so that the item is hovered before the button goes down. The test
// pointer stays at x, y afterwards.
void ImguiDisplay::Click(ra::Window &w, int x, int y) {
  testX = x;
  testY = y;
  for (int down : {0, 1, 0, 0}) {
    testDown = down;
    Frame(w);
  }
}

// Posts a press and a release of the key, named as SDL names it, then runs one frame, which reads
// both. True means only that the key exists and the window is there, not that something took the
// key.
bool ImguiDisplay::Press(ra::Window &w, const std::string &keyName) {
  SDL_Keycode key = SDL_GetKeyFromName(keyName.c_str());
  if (key == SDLK_UNKNOWN || !window) return false;
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
  }
  Frame(w);
  return true;
}

// Writes the last frame kept by Frame as a PNG; false when keepFrames has not yet saved one.
bool ImguiDisplay::Screenshot(const std::string &file) {
  if (lastFrame.empty()) return false;
  // OpenGL's rows run bottom up.
  std::vector<unsigned char> rows(lastFrame.size());
  size_t stride = size_t(width) * 4;
  for (int y = 0; y < height; y++)
    std::copy_n(&lastFrame[size_t(height - 1 - y) * stride], stride, &rows[size_t(y) * stride]);
  // Opaque RGB: the frame's alpha is the blending's, not the picture's.
  std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0, o = 0; i < rows.size(); i += 4, o += 3) std::copy_n(&rows[i], 3, &rgb[o]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  // Written under another name and renamed, so a reader at the final name finds a whole picture
  // and a failed write leaves the old file.
  std::string tmp = file + ".tmp";
  if (!png_image_write_to_file(&image, tmp.c_str(), 0, rgb.data(), 0, nullptr)) return false;
  return rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace platform
