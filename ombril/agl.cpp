// Mesa's EGL through dlopen with local, self-bound symbols: this library
// exports eglGetDisplay and the rest itself, so Mesa's are reached only
// through the pointers taken here.
#include "agl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace {
// Fills a table of function pointers from the EGL library and runs one GLES2 context at a time
// through it. AglOpen must succeed before AglCreateContext, which picks a window or pbuffer
// surface, builds the context on it and tries to make it current. The table g and the current
// context g_current are shared by these functions without a lock. AglSwapBuffers takes no context
// and presents whatever g_current names, so that pointer has to follow each successful change of
// the current context.
struct Api {
  void *lib = nullptr;
  PFNEGLGETPROCADDRESSPROC GetProcAddress;
  EGLDisplay(EGLAPIENTRY *GetDisplay)(EGLNativeDisplayType);
  EGLDisplay(EGLAPIENTRY *GetPlatformDisplay)(EGLenum, void *, const EGLAttrib *);
  EGLBoolean(EGLAPIENTRY *Initialize)(EGLDisplay, EGLint *, EGLint *);
  EGLBoolean(EGLAPIENTRY *Terminate)(EGLDisplay);
  EGLBoolean(EGLAPIENTRY *ChooseConfig)(EGLDisplay, const EGLint *, EGLConfig *, EGLint, EGLint *);
  EGLBoolean(EGLAPIENTRY *BindAPI)(EGLenum);
  EGLSurface(EGLAPIENTRY *CreateWindowSurface)(EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint *);
  EGLSurface(EGLAPIENTRY *CreatePbufferSurface)(EGLDisplay, EGLConfig, const EGLint *);
  EGLContext(EGLAPIENTRY *CreateContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint *);
  EGLBoolean(EGLAPIENTRY *MakeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext);
  EGLBoolean(EGLAPIENTRY *SwapBuffers)(EGLDisplay, EGLSurface);
  EGLBoolean(EGLAPIENTRY *SwapInterval)(EGLDisplay, EGLint);
  EGLBoolean(EGLAPIENTRY *QuerySurface)(EGLDisplay, EGLSurface, EGLint, EGLint *);
  EGLBoolean(EGLAPIENTRY *DestroySurface)(EGLDisplay, EGLSurface);
  EGLBoolean(EGLAPIENTRY *DestroyContext)(EGLDisplay, EGLContext);
} g;

// Not owned through this pointer: AglDestroyContext clears it before freeing the context it names,
// or AglSwapBuffers would read freed memory.
AglContext *g_current;
const char *g_libraryName = "libEGL.so.1";

// F is deduced from the field, so the cast always yields that field's own signature. A missing
// symbol leaves the field null and gives false.
template <typename F>
bool Take(F &fn, const char *name) {
  fn = reinterpret_cast<F>(dlsym(g.lib, name));
  return fn != nullptr;
}
}  // namespace

// The EGL_NO_ defaults let AglCreateContext tell which steps have succeeded when it has to back
// out.
struct AglContext {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLSurface Surface = EGL_NO_SURFACE;
  EGLContext Context = EGL_NO_CONTEXT;
  bool Pbuffer = false;
};

bool AglOpen() {
  if (g.lib) return true;
  // RTLD_DEEPBIND: Mesa's own calls of its EGL names bind inside Mesa. The
  // sanitizers' runtime refuses it; there the names are left to the loader.
#if defined(__SANITIZE_ADDRESS__)
  const int bind = 0;
#else
  const int bind = RTLD_DEEPBIND;
#endif
  g.lib = dlopen(g_libraryName, RTLD_NOW | RTLD_LOCAL | bind);
  if (!g.lib) return false;
  // The chain stops at the first name not found and leaves the later fields null, so a partly
  // filled table must not be kept.
  bool ok = Take(g.GetProcAddress, "eglGetProcAddress") && Take(g.GetDisplay, "eglGetDisplay") &&
            Take(g.Initialize, "eglInitialize") && Take(g.Terminate, "eglTerminate") &&
            Take(g.ChooseConfig, "eglChooseConfig") && Take(g.BindAPI, "eglBindAPI") &&
            Take(g.CreateWindowSurface, "eglCreateWindowSurface") &&
            Take(g.CreatePbufferSurface, "eglCreatePbufferSurface") && Take(g.CreateContext, "eglCreateContext") &&
            Take(g.MakeCurrent, "eglMakeCurrent") && Take(g.SwapBuffers, "eglSwapBuffers") &&
            Take(g.SwapInterval, "eglSwapInterval") && Take(g.QuerySurface, "eglQuerySurface") &&
            Take(g.DestroySurface, "eglDestroySurface") && Take(g.DestroyContext, "eglDestroyContext");
  // Left out of ok on purpose: without this entry point AglCreateContext falls back to GetDisplay.
  Take(g.GetPlatformDisplay, "eglGetPlatformDisplay");
  if (!ok) {
    dlclose(g.lib);
    // Clears lib along with the pointers into the unloaded library, so AglIsOpen gives false and a
    // later AglOpen tries again.
    g = Api{};
    return false;
  }
  return true;
}

// Stores the pointer, not a copy, so the string must live until AglOpen has run. Once a library is
// open the name has no effect.
void AglSetLibraryName(const char *name) { g_libraryName = name; }

void AglClose() {
  // Mesa stays loaded: its threads and atexit handlers outlive a dlclose.
}

bool AglIsOpen() { return g.lib != nullptr; }

AglContext *AglCreateContext(SDL_Window *window, int width, int height, int depth, int stencil, int vsync) {
  if (!g.lib) return nullptr;
  EGLNativeDisplayType native_display = EGL_DEFAULT_DISPLAY;
  EGLNativeWindowType native_window = 0;
  bool pbuffer = true;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks the version the caller was built with, so it has to be filled in
  // first.
  SDL_VERSION(&info.version);
  // A null window, a failed query or a window of another video driver keeps the pbuffer path
  // chosen above.
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    native_display = reinterpret_cast<EGLNativeDisplayType>(info.info.x11.display);
    native_window = static_cast<EGLNativeWindowType>(info.info.x11.window);
    pbuffer = false;
  }
#endif
  AglContext *c = new AglContext;
  c->Pbuffer = pbuffer;
  // The surfaceless platform needs no display server. If it is not to be had, the default display
  // is tried next.
  if (pbuffer && g.GetPlatformDisplay) {
    c->Display = g.GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  if (c->Display == EGL_NO_DISPLAY) c->Display = g.GetDisplay(native_display);
  if (c->Display == EGL_NO_DISPLAY || !g.Initialize(c->Display, nullptr, nullptr) || !g.BindAPI(EGL_OPENGL_ES_API)) {
    delete c;
    return nullptr;
  }
  // Depth buffers stop at 24 bits on Mesa; the depth asked is a minimum.
  const EGLint attribs[] = {EGL_SURFACE_TYPE, pbuffer ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT,
                            EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                            EGL_DEPTH_SIZE, depth > 24 ? 24 : depth,
                            EGL_STENCIL_SIZE, stencil,
                            EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // EGL counts a search without matches as a success, hence the separate test of count.
  if (!g.ChooseConfig(c->Display, attribs, &config, 1, &count) || count < 1) {
    delete c;
    return nullptr;
  }
  if (pbuffer) {
    // A width or height of zero or less becomes 1, so 0 by 480 asks for a 1 by 480 pbuffer.
    const EGLint size[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1, EGL_NONE};
    c->Surface = g.CreatePbufferSurface(c->Display, config, size);
  } else {
    c->Surface = g.CreateWindowSurface(c->Display, config, native_window, nullptr);
  }
  const EGLint ctx_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  // Without a surface this is skipped and Context keeps EGL_NO_CONTEXT, so the test below catches
  // either failure.
  if (c->Surface != EGL_NO_SURFACE) c->Context = g.CreateContext(c->Display, config, EGL_NO_CONTEXT, ctx_attribs);
  if (c->Context == EGL_NO_CONTEXT) {
    if (c->Surface != EGL_NO_SURFACE) g.DestroySurface(c->Display, c->Surface);
    delete c;
    return nullptr;
  }
  // The swap interval applies to the current context's surface, so it can be set only after this
  // call. If the call fails, the context is still returned and g_current keeps its former value.
  if (g.MakeCurrent(c->Display, c->Surface, c->Surface, c->Context)) {
    g.SwapInterval(c->Display, vsync ? 1 : 0);
    g_current = c;
  }
  return c;
}

bool AglMakeCurrent(AglContext *context) {
  if (!g.lib || !context) return false;
  if (!g.MakeCurrent(context->Display, context->Surface, context->Surface, context->Context)) return false;
  g_current = context;
  return true;
}

void AglDestroyContext(AglContext *context) {
  if (!context) return;
  // EGL puts off destroying a context or surface while it is current, so it is released first.
  // Another context that is current stays so.
  if (g_current == context) {
    g.MakeCurrent(context->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    g_current = nullptr;
  }
  g.DestroyContext(context->Display, context->Context);
  g.DestroySurface(context->Display, context->Surface);
  delete context;
}

// A null context gives 0 by 0, as does a query that fails without writing its result.
void AglSurfaceSize(AglContext *context, int &width, int &height) {
  EGLint w = 0, h = 0;
  if (context) {
    g.QuerySurface(context->Display, context->Surface, EGL_WIDTH, &w);
    g.QuerySurface(context->Display, context->Surface, EGL_HEIGHT, &h);
  }
  width = w;
  height = h;
}

void AglSwapBuffers() {
  if (g_current) g.SwapBuffers(g_current->Display, g_current->Surface);
}

void *AglGetProcAddress(const char *name) {
  return g.lib ? reinterpret_cast<void *>(g.GetProcAddress(name)) : nullptr;
}

bool AglUsesPbuffer(const AglContext *context) { return context && context->Pbuffer; }
