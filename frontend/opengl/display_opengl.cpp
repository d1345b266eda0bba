// Display driver of the OpenGL build: the frame, scaled in software by the
// video mode's scaler, is kept in a 16-bit surface, uploaded to one GPU image
// per frame and drawn to the window by a CRT fragment shader.
#include <GL/glew.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config_file.h"
#include "display_readback.h"
#include "frame_scale.h"
#include "gpu.h"
#include "ppu/ppu.h"
#include "qvl_frontend.h"
#include "scalers/scalers.h"
#include "settings.h"
#include "shaders.h"

// Owns the window, the frame surface, the GPU image and the shader program, and takes each frame
// through them. QvlInitDisplay must build them before a frame can appear. QvlPresentFrame scales
// the picture into the surface and records its size, then Draw uploads it and runs the shader, and
// the flip shows it. The read-back functions reuse that state to return the window or the image as
// pixels. QvlDeinitDisplay also copes with a start that stopped halfway.
static SDL_Window *Window;
static GPU_Target *Target;
static GPU_Image *Image;
static SDL_Surface *Surface;
static uint32_t Program;
static GPU_ShaderBlock Block;
static int ShaderNumber;
static int WindowWidth = 640, WindowHeight = 480;
static bool AspectMode;
static int OffsetX, OffsetY;  // of the frame inside the surface
// Size of the last scaled frame without its border; a width of 0 means there is none yet.
static QvlScaledSize Shown;
// Part of the surface that Draw uploads and blits. It starts at 0,0, so it includes the border
// before the frame.
static GPU_Rect SourceRect;

// The driver name is returned for every action; only action 1 reads the configuration.
const char *QvlParseDisplayConfig(CConfigFile &conf, int action) {
  static const char name[] = "Driver written by Velmoor for AmigaOS4/Ombril";
  if (action == 1) {
    int mode = 1;
    if (conf.HasValue("AmigaOS4/Ombril::VideoMode")) mode = conf.GetInt("AmigaOS4/Ombril::VideoMode", 1);
    // Modes outside 1 to 17 fall back to 1, so 18 becomes 1.
    DisplaySwitches.VideoMode = mode >= 1 && mode <= 17 ? mode : 1;
  }
  return name;
}

// The format needs exactly one %s. The exit path run from here calls QvlDeinitDisplay, possibly
// with only some of the objects created.
[[noreturn]] static void Fatal(const char *format, const char *detail) {
  fprintf(stderr, format, detail);
  QvlExitWithCode(1);
}

// Most failures end the program through Fatal; only a failed QvlSetupGraphics is returned to the
// caller, as 0.
int QvlInitDisplay(int argc, char **argv) {
  (void)argc, (void)argv;
  const SEmulatorSettings &s = EmulatorSettings;
  const SDisplaySwitches &d = DisplaySwitches;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fatal("Could not start the video system: %s\n", SDL_GetError());
  SDL_ShowCursor(0);
  // A number outside 0 to 4 keeps the current shader, which is 0 at program start.
  if (s.FilterShader >= 0 && s.FilterShader <= 4) ShaderNumber = s.FilterShader;
  WindowWidth = 640, WindowHeight = 480;
  if (s.HackVideo && !d.Mode320x240 && !s.NoOverscan) WindowWidth = s.WindowWidth, WindowHeight = s.WindowHeight;
  // Each side has its own minimum: a requested 800x400 becomes 800x480.
  if (WindowWidth < 640) WindowWidth = 640;
  if (WindowHeight < 480) WindowHeight = 480;
  AspectMode = s.NoOverscan;
  QvlSetUpScaling();
  SDL_SetHint("SDL_VIDEO_HIGHDPI_DISABLED", "1");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, d.Vsync ? "1" : "0");
  Window = SDL_CreateWindow("Quorvel: 1.62.3 port by Velmoor 2024, Core supported MSU1 and Ombril library",
                            SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowWidth, WindowHeight,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (d.FullScreen ? SDL_WINDOW_FULLSCREEN : 0));
  if (!Window) Fatal("Could not create window: %s\n", SDL_GetError());
  QvlAttachInputWindow(Window);
  GPU_SetInitWindow(SDL_GetWindowID(Window));
  SDL_ShowCursor(d.FullScreen || d.HideCursor ? 0 : 1);
  // The surface holds the largest scaled frame and a border around it.
  int sw = AspectMode ? 600 : QVL_MAX_SCALED_WIDTH + 4;
  int sh = AspectMode ? QVL_MAX_SCALED_HEIGHT + 64 : QVL_MAX_SCALED_HEIGHT + 4;
  // The offsets are half of the border added to the surface. In aspect mode 600 - 2 * 44 leaves
  // 512 pixels of width for the frame.
  OffsetX = AspectMode ? 44 : 2;
  OffsetY = AspectMode ? 32 : 2;
  // RGB565 takes two bytes per pixel, which the offset arithmetic in QvlPresentFrame and the
  // format in QvlReadBackImage both rely on.
  Surface = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 16, SDL_PIXELFORMAT_RGB565);
  if (!Surface) Fatal("Unable to set video mode: %s\n", SDL_GetError());
  SDL_FillRect(Surface, nullptr, 0);
  GPU_SetPreInitFlags(d.Vsync ? 0x55 : 0x12);
  Target = GPU_Init(uint16_t(WindowWidth), uint16_t(WindowHeight), 0);
  if (!Target) Fatal("Could not set up OpenGL: %s\n", GPU_GetShaderMessage());
  Image = GPU_CopyImageFromSurface(Surface);
  if (!Image) Fatal("Could not create the frame image: %s\n", GPU_GetShaderMessage());
  GPU_SetAnchor(Image, 0, 0);
  if (!s.FilterHardware) GPU_SetImageFilter(Image, GPU_FILTER_NEAREST);
  GPU_SetImageVirtualResolution(Image, uint16_t(WindowWidth), uint16_t(WindowHeight));
  uint32_t vs = GPU_CompileShader(GPU_VERTEX_SHADER, QvlVertexShaderSource);
  if (!vs) Fatal("Failed to load vertex shader: %s\n", GPU_GetShaderMessage());
  uint32_t fs = GPU_CompileShader(GPU_FRAGMENT_SHADER, QvlFragmentShaderSource(ShaderNumber));
  if (!fs) Fatal("Failed to load pixel shader: %s\n", GPU_GetShaderMessage());
  GPU_FreeShaderProgram(Program);
  Program = GPU_LinkShaders(vs, fs);
  if (!Program) Fatal("Failed to link shader program: %s\n", GPU_GetShaderMessage());
  Block = GPU_LoadShaderBlock(Program, "gpu_Vertex", "gpu_TexCoord", "gpu_Color", "gpu_ModelViewProjectionMatrix");
  // Forgets any earlier frame, so nothing is drawn or read back until a new one has been scaled.
  Shown = {0, 0};
  return QvlSetupGraphics() ? 1 : 0;
}

void QvlSetWindowTitle(const char *title) {
  if (Window) SDL_SetWindowTitle(Window, title);
}

// Sets a value in Program, which Draw has made active beforehand because GL uniforms belong to the
// current program.
static void SetUniform(const char *name, float value) {
  GPU_SetUniformf(GPU_GetUniformLocation(Program, name), value);
}

// Draws the frame's rectangle of the image over the picture's place in the
// window; the picture's shape is that of the scaled frame.
static void Draw() {
  GPU_Clear(Target);
  GPU_UpdateImage(Image, nullptr, Surface, &SourceRect);
  GPU_ActivateShaderProgram(Program, &Block);
  const int frameW = Shown.width, frameH = Shown.height;
  int W, H;
  SDL_GetWindowSize(Window, &W, &H);
  // Fits the frame by its tighter side. A 512x448 frame in a 640x480 window becomes about
  // 548.6x480 with x near 45.7; in a 640x600 window it becomes 640x560 with y at 20. Callers
  // return early when Shown.width is 0, which keeps these divisions valid.
  float a = float(frameW) / float(frameH), x, y, w, h;
  if (float(W) / float(frameW) < float(H) / float(frameH)) {
    w = float(W), h = float(W) / a, x = 0, y = (float(H) - h) * 0.5f;
  } else {
    h = float(H), w = a * float(H), y = 0, x = (float(W) - w) * 0.5f;
  }
  // Only the horizontal values are replaced; y and h keep the fitted result. A 640-pixel window
  // gives w = 638.
  if (!AspectMode) x = 0.4f, w = float(W) - 2.0f;  // stretched over the full width
  // Where the picture lies, for aiming with the mouse.
  InputHostDisplay.PictureX = int32_t(x), InputHostDisplay.PictureY = int32_t(y);
  InputHostDisplay.PictureWidth = int32_t(w), InputHostDisplay.PictureHeight = int32_t(h);
  SetUniform("trg_x", x), SetUniform("trg_y", y), SetUniform("trg_w", w), SetUniform("trg_h", h);
  // The source starts behind the border, while the texture size is that of the whole image, so the
  // shader can turn pixel positions into texture coordinates.
  SetUniform("src_x", float(OffsetX)), SetUniform("src_y", float(OffsetY));
  SetUniform("src_w", float(frameW)), SetUniform("src_h", float(frameH));
  SetUniform("tex_w", float(Image->Width)), SetUniform("tex_h", float(Image->Height));
  GPU_Blit(Image, &SourceRect, Target, 0, 0);
  GPU_DeactivateShaderProgram();
}

void QvlPresentFrame(uint32_t width, uint32_t height) {
  if (!Target || !Image || !Surface) return;
  const SEmulatorSettings &s = EmulatorSettings;
  const bool limit = !s.TurboMode && DisplaySwitches.Vsync;
  const Uint32 start = limit ? SDL_GetTicks() : 0;
  SFrameScale f = QvlChooseFrameScale(width, height);
  // Without a scaler the surface stays as it is, and the previous frame, if there was one, is
  // drawn again.
  if (f.Scaler) {
    // A smaller frame than the last leaves no old lines behind, in the
    // surface nor in the image: this once the whole surface goes up.
    const bool shrunk = f.Size.width < Shown.width || f.Size.height < Shown.height;
    // Going from 512x448 to 512x224 clears the surface and uploads all of it once; the next frame
    // of that size uploads only its own area again.
    if (shrunk) SDL_FillRect(Surface, nullptr, 0);
    // Skips OffsetY whole rows by pitch, which may include padding, then OffsetX pixels of two
    // bytes.
    uint8_t *dst = static_cast<uint8_t *>(Surface->pixels) + OffsetY * Surface->pitch + OffsetX * 2;
    QvlApplyFrameScale(f, reinterpret_cast<uint16_t *>(dst), Surface->pitch);
    Shown = f.Size;
    // The border goes up with the frame: with offsets of 2, a 512x448 frame uploads 516x452
    // pixels.
    SourceRect = shrunk ? GPU_Rect{0, 0, float(Surface->w), float(Surface->h)}
                        : GPU_Rect{0, 0, float(f.Size.width + 2 * OffsetX), float(f.Size.height + 2 * OffsetY)};
  }
  if (Shown.width <= 0) return;
  Draw();
  GPU_Flip(Target);
  // The start time was taken before scaling, so scaling, drawing and the flip all count towards
  // the frame's minimum time.
  if (limit && s.IsPAL) QvlHoldFrameFloor(start, s.HasSuperFX ? 260 : 152);
}

// Released in reverse order of creation; SDL itself is shut down by the exit
// path after the audio device.
void QvlDeinitDisplay() {
  // Each pointer is tested and then cleared, so this works after a partial start and when called
  // twice.
  QvlReleaseScaling();
  SDL_ShowCursor(1);
  DisplaySwitches.Mode320x240 = 0;
  QvlReleaseGraphics();
  if (Image) GPU_FreeImage(Image), Image = nullptr;
  if (Target) {
    // The program is freed while the GPU context still exists, hence before GPU_Quit.
    GPU_FreeShaderProgram(Program);
    Program = 0;
    GPU_Quit();
    Target = nullptr;
  }
  if (Surface) SDL_FreeSurface(Surface), Surface = nullptr;
  if (Window) SDL_DestroyWindow(Window), Window = nullptr;
}

bool QvlReadBackWindow(SReadBack &out) {
  if (!Target || Shown.width <= 0) return false;
  // Draws again without a flip, so the pixels are read from the buffer just drawn.
  Draw();
  int w, h;
  // glReadPixels counts drawable pixels, which can differ from the window size on high-density
  // displays.
  SDL_GL_GetDrawableSize(Window, &w, &h);
  std::vector<uint32_t> rows(size_t(w) * size_t(h));
  // This format and type give each uint32_t the layout 0xAARRGGBB.
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  out.Width = w, out.Height = h;
  out.Pixels.resize(rows.size());
  for (int y = 0; y < h; y++)  // GL rows run bottom to top
    memcpy(&out.Pixels[size_t(y) * size_t(w)], &rows[size_t(h - 1 - y) * size_t(w)], size_t(w) * 4);
  return glGetError() == GL_NO_ERROR;
}

// Reads the uploaded texture itself, so the result is the scaled frame before the shader and the
// window scaling.
bool QvlReadBackImage(SReadBack &out) {
  if (!Image || Shown.width <= 0) return false;
  // glGetTexImage returns the whole texture, so the buffer needs the image's full size, not the
  // frame's.
  std::vector<uint16_t> tex(size_t(Image->Width) * size_t(Image->Height));
  glBindTexture(GL_TEXTURE_2D, Image->Texture);
  // Rows of 16-bit pixels are packed without gaps. With GL's default of 4, an odd width such as
  // 601 would pad each row from 1202 to 1204 bytes and skew the indexing below.
  glPixelStorei(GL_PACK_ALIGNMENT, 2);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, tex.data());
  out.Width = Shown.width, out.Height = Shown.height;
  out.Pixels.resize(size_t(out.Width) * size_t(out.Height));
  // Copies the frame without its border and without flipping, as the texture keeps the surface's
  // row order. With offsets of 2 and an image width of 516, the first pixel comes from index 2 *
  // 516 + 2 = 1034.
  for (int y = 0; y < out.Height; y++)
    for (int x = 0; x < out.Width; x++)
      out.Pixels[size_t(y) * size_t(out.Width) + size_t(x)] =
          QvlRgb565ToArgb(tex[size_t(y + OffsetY) * size_t(Image->Width) + size_t(x + OffsetX)]);
  return glGetError() == GL_NO_ERROR;
}

QvlScaledSize QvlShownFrameSize() { return Shown; }
