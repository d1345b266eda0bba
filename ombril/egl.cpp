// Ombril's EGL 1.4 layer: one display, one configuration, one surface and
// one context per process, over the library's single window and GLES2
// context. These definitions are the EGL names an application links to.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "es_state.h"

namespace {
// Answers an application's EGL calls with fixed handles and constants, and leaves the real
// rendering context to the Agl functions and the es helpers. The size kept in esLib links the
// calls: eglGetDisplay sets it to 1024 by 768, eglCreatePbufferSurface may replace it, and
// eglMakeCurrent hands it to esInitWindow. Most arguments are only traced or tested for null.
// Errors are printed to standard output rather than recorded, and some of them go to esFailExit.
// eglTerminate ends the whole process.
const char kDisplayTag[] = "Ombril EGL display";
const char kConfigValue[] = "0x070000";
// Only the address is used, as the share context printed in the trace of eglCreateContext.
const char kShareValue[] = "0x040000";
const char kSurfaceTag[] = "Ombril EGL surface";
const char kContextTag[] = "Ombril EGL context";

// The handles are the addresses of static strings: non-null, distinct from one another and valid
// for the whole run. Nothing is to be written through them, since the cast only removes const from
// read-only data.
EGLDisplay DisplayHandle() { return const_cast<char *>(kDisplayTag); }
EGLConfig ConfigHandle() { return const_cast<char *>(kConfigValue); }
EGLSurface SurfaceHandle() { return const_cast<char *>(kSurfaceTag); }
EGLContext ContextHandle() { return const_cast<char *>(kContextTag); }

// Handles as the traces print them.
unsigned long P(const void *p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Calls are traced only while egldebug is set; the error texts in this file are printed regardless
// of it.
void Trace(const char *name) {
  if (egldebug) printf("ENTER on == %s\n", name);
}

// Ends the process with status 1 when the library is not running, so callers go on only with
// esLib.running set. The quit flags and eglState are set before esCloseLibraries is called.
void StopIfNotRunning() {
  if (esLib.running) return;
  esLib.quitEgl = esLib.quitGlues = 1;
  esLib.eglState = 0;
  esCloseLibraries();
  exit(1);
}

void Unimplemented(const char *name) {
  Trace(name);
  if (egldebug) printf("%s is UNIMPLIMENTED ACTUALY\n", name);
}

// One object for the whole process: each eglMakeCurrent sets up and resets this same context,
// whichever handle the application passes.
ESContext g_eglContext;
}  // namespace

EGLBoolean validateDisplay(EGLDisplay display) {
  if (!display) {
    printf("EGL_BAD_DISPLAY\n");
    return EGL_FALSE;
  }
  if (egldebug) printf("EGL_GOOD_VALIDATE_DISPLAY\n");
  return EGL_TRUE;
}

namespace {
// The verdict rests on the display alone. The three callers differ only in the texts they pass,
// and leave their second handle unnamed.
EGLBoolean ValidateWith(EGLDisplay display, const char *good, const char *bad) {
  if (!display) {
    printf("EGL_BAD_DISPLAY\n");
    printf("%s\n", bad);
    return EGL_FALSE;
  }
  if (egldebug) printf("EGL_GOOD_VALIDATE_DISPLAY\n%s\n", good);
  return EGL_TRUE;
}
}  // namespace

EGLBoolean validateConfig(EGLDisplay display, EGLConfig) {
  return ValidateWith(display, "EGL_GOOD_VALIDATE_CONFIG", "EGL_NO_VALIDATE_CONFIG");
}
EGLBoolean validateContext(EGLDisplay display, EGLContext) {
  return ValidateWith(display, "EGL_GOOD_VALIDATE_CONTEXT", "EGL_NO_VALIDATE_CONTEXT");
}
EGLBoolean validateSurface(EGLDisplay display, EGLSurface) {
  return ValidateWith(display, "EGL_GOOD_VALIDATE_SURFACE", "EGL_NO_VALIDATE_SURFACE");
}

// No error state is kept, so a caller learns of a failure from the return value of the call itself
// or from the printed text.
EGLint eglGetError(void) {
  Trace("eglGetError");
  return EGL_SUCCESS;
}

EGLDisplay eglGetDisplay(EGLNativeDisplayType) {
  Trace("eglGetDisplay");
  StopIfNotRunning();
  // Every call puts the default size back, so a size taken from a pbuffer's attributes lasts only
  // until the next eglGetDisplay.
  esLib.storedWidth = esLib.storedWidth2 = 1024;
  esLib.storedHeight = esLib.storedHeight2 = 768;
  if (egldebug) printf("EGLNativeDisplayType display_id = 0x%.8lx\n", P(DisplayHandle()));
  return DisplayHandle();
}

EGLBoolean eglInitialize(EGLDisplay dpy, EGLint *major, EGLint *minor) {
  Trace("eglInitialize");
  StopIfNotRunning();
  if (egldebug) {
    printf("EGLDisplay dpy = 0x%.8lx, EGLint *major = 0x%.8lx, EGLint *minor = 0x%.8lx\n", P(dpy), P(major), P(minor));
  }
  if (!dpy) esFailExit();
  // Either pointer may be null, as EGL allows; the version reported is 1.4.
  if (major) *major = 1;
  if (minor) *minor = 4;
  return EGL_TRUE;
}

// Does not return: both branches end in exit(0), so an application has to do its own cleanup
// before this call.
EGLBoolean eglTerminate(EGLDisplay) {
  Trace("eglTerminate");
  if (esLib.windowEGL) {
    // The context goes before the window because its surface may be built on that window. Clearing
    // both pointers keeps esLib from naming freed objects while esCloseLibraries runs.
    AglDestroyContext(esLib.ogles_context);
    esLib.ogles_context = nullptr;
    SDL_DestroyWindow(esLib.windowEGL);
    esLib.windowEGL = nullptr;
    esCloseLibraries();
    if (egldebug) printf(" closed EGL renderer with window init, eglTerminate now..\n");
  } else {
    esCloseLibraries();
    if (egldebug) printf(" closed EGL renderer without window init, eglTerminate now..\n");
  }
  fflush(stdout);
  exit(0);
}

const char *eglQueryString(EGLDisplay dpy, EGLint name) {
  Trace("eglQueryString");
  if (!dpy) {
    printf("EGL_BAD_DISPLAY\n");
    printf("ERROR EGL_BAD_PARAMETER, EGL_NO_DISPLAY\n");
    esFailExit();
  }
  if (egldebug) printf("EGL_GOOD_VALIDATE_DISPLAY\n");
  // Fixed answers that are not asked of Mesa; a name outside these four gives null.
  switch (name) {
    case EGL_VENDOR: return "Google Inc.";
    case EGL_VERSION: return "1.4 (AmigaOS4 0.7.21.2)";
    case EGL_EXTENSIONS: return "EGL";
    case EGL_CLIENT_APIS: return "OpenGL_ES";
    default: return nullptr;
  }
}

// The count is always 1, and eglChooseConfig is the call that hands out the handle.
EGLBoolean eglGetConfigs(EGLDisplay, EGLConfig *, EGLint, EGLint *num_config) {
  Trace("eglGetConfigs");
  if (num_config) *num_config = 1;
  return EGL_TRUE;
}

EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint *attrib_list, EGLConfig *configs, EGLint config_size,
                           EGLint *num_config) {
  Trace("eglChooseConfig");
  if (!dpy) {
    printf("ERROR EGL has no validate display\n");
    esFailExit();
  }
  if (!num_config) {
    printf("ERROR EGL has no num_config\n");
    esFailExit();
  }
  if (egldebug) {
    printf("EGLDisplay dpy = 0x%.8lx, const EGLint *attrib_list = 0x%.8lx, EGLConfig *configs = 0x%.8lx, EGLint "
           "config_size = %d, EGLint *num_config = 0x%.8lx\n",
           P(dpy), P(attrib_list), P(configs), config_size, P(num_config));
  }
  *num_config = 1;
  // The attribute list is not searched: the single configuration answers any request. With configs
  // null or config_size 0 the count is still 1, so a caller can ask for the number first and fetch
  // the handle in a second call.
  if (configs && config_size >= 1) configs[0] = ConfigHandle();
  return EGL_TRUE;
}

EGLBoolean eglGetConfigAttrib(EGLDisplay, EGLConfig, EGLint attribute, EGLint *value) {
  Trace("eglGetConfigAttrib");
  // Outside this range, or with a null value, nothing is written and the result is still EGL_TRUE.
  // A caller should therefore set its variable beforehand.
  if (!value || attribute < 0x3020 || attribute > 0x3042) return EGL_TRUE;
  switch (attribute) {
    case EGL_BUFFER_SIZE: case EGL_DEPTH_SIZE: *value = 32; break;
    case EGL_ALPHA_SIZE: case EGL_BLUE_SIZE: case EGL_GREEN_SIZE: case EGL_RED_SIZE: *value = 8; break;
    case EGL_CONFIG_CAVEAT: *value = 0x3050; break;
    case EGL_CONFIG_ID: case EGL_BIND_TO_TEXTURE_RGBA: case EGL_MIN_SWAP_INTERVAL: *value = 1; break;
    case EGL_MAX_PBUFFER_HEIGHT: case EGL_MAX_PBUFFER_WIDTH: *value = 2048; break;
    // 0x400000 is 4194304, the product of the 2048 by 2048 limits above.
    case EGL_MAX_PBUFFER_PIXELS: *value = 0x400000; break;
    case EGL_NATIVE_VISUAL_ID: *value = 9; break;
    case EGL_SURFACE_TYPE: *value = 4; break;
    case EGL_TRANSPARENT_TYPE: *value = EGL_NONE; break;
    case EGL_MAX_SWAP_INTERVAL: *value = 30; break;
    // These values also leave the caller's variable as it was, unlike the default branch, which
    // writes 0.
    case 0x302D: case 0x3030: case 0x3038: case 0x3040: break;
    // EGL_STENCIL_SIZE, for one, ends here and reads as 0.
    default: *value = 0; break;
  }
  return EGL_TRUE;
}

EGLBoolean eglQuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint *value) {
  Trace("eglQuerySurface");
  if (egldebug) {
    printf("EGLDisplay dpy = 0x%.8lx, EGLSurface surface = 0x%.8lx, EGLint attribute = %d, EGLint *value = 0x%.8lx\n",
           P(dpy), P(surface), attribute, P(value));
  }
  if (!surface) {
    printf("ERROR EGL_BAD_SURFACE, EGL_FALSE\n");
    return EGL_FALSE;
  }
  switch (attribute) {
    case EGL_HEIGHT:
      // This is the size kept in esLib, not one measured on the real surface; AglSurfaceSize does
      // that.
      if (value) *value = esLib.storedHeight;
      return value ? EGL_TRUE : EGL_FALSE;
    case EGL_WIDTH:
      if (value) *value = esLib.storedWidth;
      return value ? EGL_TRUE : EGL_FALSE;
    default: break;
  }
  // The ranges lean on the consecutive numbering of the EGL constants: EGL_TEXTURE_FORMAT (0x3080)
  // to EGL_MIPMAP_LEVEL (0x3083) takes in EGL_TEXTURE_TARGET and EGL_MIPMAP_TEXTURE as well. The
  // flag picks only the text; the result is EGL_FALSE either way.
  const bool unimplemented = attribute == EGL_CONFIG_ID || attribute == EGL_LARGEST_PBUFFER ||
                             (attribute >= EGL_TEXTURE_FORMAT && attribute <= EGL_MIPMAP_LEVEL) ||
                             (attribute >= EGL_RENDER_BUFFER && attribute <= EGL_VG_ALPHA_FORMAT) ||
                             (attribute >= EGL_HORIZONTAL_RESOLUTION && attribute <= EGL_SWAP_BEHAVIOR);
  printf(unimplemented ? "EGL_LARGEST_PBUFFER -> UNIMPLEMENTED --FIXME--\n" : "ERROR EGL_BAD_ATTRIBUTE, EGL_FALSE\n");
  return EGL_FALSE;
}

EGLBoolean eglDestroySurface(EGLDisplay, EGLSurface surface) {
  Trace("eglDestroySurface");
  if (!surface) {
    printf("EGL_BAD_SURFACE, EGL_FALSE\n");
    return EGL_FALSE;
  }
  // The handle is a static tag with nothing to free, so destroying the surface comes down to
  // asking the loops to quit.
  esQuitLoops();
  if (egldebug) printf("Surface destroyed now..\n");
  return EGL_TRUE;
}

EGLSurface createOffscreenSurface(EGLConfig, EGLContext, const EGLint *attrib_list) {
  Trace("createOffscreenSurface");
  EGLint width = 0, height = 0, format = EGL_NO_TEXTURE, target = EGL_NO_TEXTURE;
  bool failed = false;
  // Notes the failure without returning, so one call prints every error it finds in the list.
  auto error = [&failed](const char *text) {
    printf("%s\n", text);
    failed = true;
  };
  // The list is pairs of name and value closed by EGL_NONE. A null list skips the loop, leaves the
  // size at 0 by 0 and so fails below.
  for (const EGLint *a = attrib_list; a && a[0] != EGL_NONE; a += 2) {
    const EGLint v = a[1];
    switch (a[0]) {
      case EGL_HEIGHT: height = v; break;
      case EGL_WIDTH: width = v; break;
      case EGL_LARGEST_PBUFFER:
        if (v) printf("EGL_LARGEST_PBUFFER -> UNIMPLEMENTED --FIXME--\n");
        break;
      case EGL_TEXTURE_FORMAT:
        if (v == EGL_NO_TEXTURE || v == EGL_TEXTURE_RGB || v == EGL_TEXTURE_RGBA) {
          format = v;
        } else {
          error("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE");
        }
        break;
      case EGL_TEXTURE_TARGET:
        if (v == EGL_NO_TEXTURE || v == EGL_TEXTURE_2D) {
          target = v;
        } else {
          error("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE");
        }
        break;
      case EGL_MIPMAP_TEXTURE:
        // Only 0 is accepted here, so mipmapped pbuffers are refused.
        if (v != 0) error("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE");
        break;
      case EGL_VG_COLORSPACE:
      case EGL_VG_ALPHA_FORMAT: error("ERROR EGL_BAD_MATCH, EGL_NO_SURFACE"); break;
      default: error("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE"); break;
    }
  }
  if (width < 0 || height < 0) error("ERROR EGL_BAD_PARAMETER, EGL_NO_SURFACE");
  if (width == 0 || height == 0) error("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE");
  // Texture format and target must both be given or both be absent: EGL_TEXTURE_RGB without
  // EGL_TEXTURE_2D is a mismatch.
  if ((format == EGL_NO_TEXTURE) != (target == EGL_NO_TEXTURE)) error("ERROR EGL_BAD_MATCH, EGL_NO_SURFACE");
  // Both sides must be at least 10 to replace the stored size. A request of 9 by 600 still gets
  // its handle, but the previous size stays in force.
  if (width > 9 && height > 9) {
    esLib.storedWidth = esLib.storedWidth2 = width;
    esLib.storedHeight = esLib.storedHeight2 = height;
    if (egldebug) {
      printf("EGLDisplay read on attrib list width  = %d and height = %d\n", width, height);
      printf("EGLDisplay new width  = %d and height = %d on MainLoop now..\n", esLib.storedWidth, esLib.storedHeight);
    }
  }
  return failed ? EGL_NO_SURFACE : SurfaceHandle();
}

EGLSurface eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig, const EGLint *attrib_list) {
  Trace("eglCreatePbufferSurface");
  // The application's own config is not looked at; the layer's single handle stands in for it here
  // and below.
  if (!validateConfig(dpy, ConfigHandle())) return EGL_NO_SURFACE;
  EGLSurface s = createOffscreenSurface(ConfigHandle(), nullptr, attrib_list);
  if (egldebug) {
    printf("EGLDisplay dpy = 0x%.8lx, EGLConfig config = 0x%.8lx, const EGLint *attrib_list = 0x%.8lx\n", P(dpy), P(ConfigHandle()),
           P(attrib_list));
  }
  return s;
}

// Checks the attributes and returns the fixed handle; no Mesa context is made here.
EGLContext eglCreateContext(EGLDisplay dpy, EGLConfig, EGLContext, const EGLint *attrib_list) {
  Trace("eglCreateContext");
  auto fail = [](const char *text) {
    printf("%s\n", text);
    esFailExit();
  };
  // The loop below reads the list without a null test, so this check relies on esFailExit not
  // returning.
  if (!attrib_list || attrib_list[0] == EGL_NONE) fail("EGL_BAD_CONFIG, EGL_NO_CONTEXT");
  // Starting from 0 makes the version compulsory: a list holding only robust access set to
  // EGL_FALSE passes the loop and fails at the test for 2.
  EGLint version = 0;
  for (const EGLint *a = attrib_list; a[0] != EGL_NONE; a += 2) {
    switch (a[0]) {
      case EGL_CONTEXT_CLIENT_VERSION: version = a[1]; break;
      case EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT:
        if (a[1] == EGL_TRUE) fail("ERROR EGL_BAD_CONFIG, EGL_NO_CONTEXT");
        if (a[1] != EGL_FALSE) fail("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT");
        break;
      case EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT:
        // Both known strategies are accepted, and the choice is not used further.
        if (a[1] != EGL_NO_RESET_NOTIFICATION_EXT && a[1] != EGL_LOSE_CONTEXT_ON_RESET_EXT) {
          fail("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT");
        }
        break;
      default: fail("ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT");
    }
  }
  if (version != 2) fail("EGL_BAD_CONFIG, EGL_NO_CONTEXT");
  if (egldebug) {
    printf("EGLDisplay dpy = 0x%.8lx, EGLConfig config = 0x%.8lx, EGLContext share_context = 0x%.8lx, const EGLint "
           "*attrib_list = 0x%.8lx\n",
           P(dpy), P(ConfigHandle()), P(kShareValue), P(attrib_list));
  }
  return ContextHandle();
}

EGLBoolean eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx) {
  Trace("eglMakeCurrent");
  StopIfNotRunning();
  // When a GLES2 context exists already it is made current before esInitWindow and esResetContext
  // run.
  if (esLib.ogles2) AglMakeCurrent(esLib.ogles_context);
  // The stored size is read here, so a pbuffer's size has to be set before this call to count. The
  // surfaces and the context passed in appear only in the trace.
  esInitWindow(&g_eglContext, "EGL native AmigaOS4 render initialised..", esLib.storedWidth, esLib.storedHeight, 3);
  if (egldebug) printf("EGL window context initialised now..\n");
  esResetContext(&g_eglContext);
  if (egldebug) {
    printf("EGLDisplay dpy = 0x%.8lx, EGLSurface draw = 0x%.8lx, EGLSurface read = 0x%.8lx, EGLContext ctx = 0x%.8lx\n",
           P(dpy), P(draw), P(read), P(ctx));
  }
  return EGL_TRUE;
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char *procname) {
  Trace("eglGetProcAddress");
  // The lookup goes to Mesa through the Agl layer and gives null until AglOpen has succeeded.
  return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(AglGetProcAddress(procname));
}

void esMakeCurrent(AglContext *context) { AglMakeCurrent(context); }

// Present for source compatibility; they do nothing.
EGLBoolean eglSwapInterval(EGLDisplay, EGLint) {
  // The real interval is set from the vsync argument when AglCreateContext runs, and this call
  // leaves it alone.
  Unimplemented("eglSwapInterval");
  return 0;
}
EGLSurface eglCreatePixmapSurface(EGLDisplay, EGLConfig, EGLNativePixmapType, const EGLint *) {
  // The 0 returned is EGL_NO_SURFACE, which a caller sees as a failed creation.
  Unimplemented("eglCreatePixmapSurface");
  return 0;
}
extern "C" EGLBoolean eglQuerySurfacePointerANGLE(EGLDisplay, EGLSurface, EGLint, void **) {
  Unimplemented("eglQuerySurfacePointerANGLE");
  return 0;
}
EGLBoolean eglBindAPI(EGLenum) {
  // AglCreateContext binds the OpenGL ES API in Mesa by itself, so rendering does not depend on
  // this call.
  Unimplemented("eglBindAPI");
  return 0;
}
EGLenum eglQueryAPI(void) {
  Unimplemented("eglQueryAPI");
  return 0;
}
EGLBoolean eglWaitClient(void) {
  Unimplemented("eglWaitClient");
  return 0;
}
EGLBoolean eglReleaseThread(void) {
  Unimplemented("eglReleaseThread");
  return 0;
}
EGLSurface eglCreatePbufferFromClientBuffer(EGLDisplay, EGLenum, EGLClientBuffer, EGLConfig, const EGLint *) {
  Unimplemented("eglCreatePbufferFromClientBuffer");
  return 0;
}
EGLBoolean eglSurfaceAttrib(EGLDisplay, EGLSurface, EGLint, EGLint) {
  Unimplemented("eglSurfaceAttrib");
  return 0;
}
EGLBoolean eglBindTexImage(EGLDisplay, EGLSurface, EGLint) {
  Unimplemented("eglBindTexImage");
  return 0;
}
EGLBoolean eglReleaseTexImage(EGLDisplay, EGLSurface, EGLint) {
  Unimplemented("eglReleaseTexImage");
  return 0;
}
EGLBoolean eglDestroyContext(EGLDisplay, EGLContext) {
  // The Mesa context lives on after this call; eglTerminate destroys it together with the window.
  Unimplemented("eglDestroyContext");
  return 0;
}
EGLContext eglGetCurrentContext(void) {
  // Gives EGL_NO_CONTEXT; the current context is tracked on the Agl side, in g_current.
  Unimplemented("eglGetCurrentContext");
  return 0;
}
EGLSurface eglGetCurrentSurface(EGLint) {
  Unimplemented("eglGetCurrentSurface");
  return 0;
}
EGLDisplay eglGetCurrentDisplay(void) {
  Trace("eglGetCurrrentDisplay");
  Unimplemented("eglGetCurrentDisplay");
  return 0;
}
EGLBoolean eglQueryContext(EGLDisplay, EGLContext, EGLint, EGLint *) {
  // The caller's value is not written, so it must not be read after this EGL_FALSE.
  Unimplemented("eglQueryContext");
  return 0;
}
EGLBoolean eglWaitGL(void) {
  Unimplemented("eglWaitGL");
  return 0;
}
EGLBoolean eglWaitNative(EGLint) {
  Unimplemented("eglWaitNative");
  return 0;
}
EGLBoolean eglCopyBuffers(EGLDisplay, EGLSurface, EGLNativePixmapType) {
  Unimplemented("eglCopyBuffers");
  return 0;
}
