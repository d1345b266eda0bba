// The OpenGL ES 2 library's context calls (create, make current, swap,
// destroy) over Mesa's EGL, loaded privately so that the EGL names this
// library exports never stand in for Mesa's own.
#pragma once
#include <SDL.h>

struct AglContext;

// Loads Mesa's libEGL; false when it is missing.
bool AglOpen();
// The library AglOpen loads ("libEGL.so.1"); tests name a missing one.
void AglSetLibraryName(const char *name);
void AglClose();
bool AglIsOpen();

// A GLES2 context on the SDL window (X11), or on a pbuffer of the given size
// when the window has no native surface or there is no window.
AglContext *AglCreateContext(SDL_Window *window, int width, int height, int depth, int stencil, int vsync);
bool AglMakeCurrent(AglContext *context);
void AglDestroyContext(AglContext *context);
// Drawable size of the context's surface.
void AglSurfaceSize(AglContext *context, int &width, int &height);
// Presents the current context's frame.
void AglSwapBuffers();
void *AglGetProcAddress(const char *name);
bool AglUsesPbuffer(const AglContext *context);
