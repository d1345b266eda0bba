// The GPU layer over OpenGL 2.1 (compatibility profile) through GLEW.
#include "gpu.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

// Draws textured quads through OpenGL into a single window. The window id and flags are stored
// beforehand, because GPU_Init reads them when it makes the context that the GL calls here depend
// on. Images are textures filled from 16-bit surfaces; GPU_Blit draws them with the program in use
// and the locations kept by GPU_ActivateShaderProgram. GPU_Clear sets the viewport for the blits
// and GPU_Flip shows the result. Set-up, upload, compile and link failures share one message
// buffer, so a later failure overwrites an earlier reason.
static uint32_t InitWindowId;
static uint32_t PreInitFlags;
static GPU_Target TheTarget;
static bool HaveTarget;
static char ShaderMessage[2048];
static GLuint QuadBuffer;
// -1 is what GL returns for a name it does not find, so at first GPU_Blit has no location to feed.
static GPU_ShaderBlock ActiveBlock = {-1, -1, -1, -1};


void GPU_SetInitWindow(uint32_t windowId) { InitWindowId = windowId; }
void GPU_SetPreInitFlags(uint32_t flags) { PreInitFlags = flags; }
const char *GPU_GetShaderMessage() { return ShaderMessage; }

GPU_Target *GPU_Init(uint16_t w, uint16_t h, uint32_t flags) {
  (void)flags;
  // Without an earlier GPU_SetInitWindow the id is 0, which belongs to no SDL window, and the call
  // ends here.
  SDL_Window *window = SDL_GetWindowFromID(InitWindowId);
  if (!window) {
    snprintf(ShaderMessage, sizeof ShaderMessage, "no window for the GPU target");
    return nullptr;
  }
  // SDL uses these attributes when it creates the context, so they have to be set before that
  // call.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (PreInitFlags & GPU_INIT_DISABLE_DOUBLE_BUFFER) ? 0 : 1);
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    snprintf(ShaderMessage, sizeof ShaderMessage, "%s", SDL_GetError());
    return nullptr;
  }
  glewExperimental = GL_TRUE;
  // Needs a current context, which SDL_GL_CreateContext has just made; the buffer calls below work
  // only once GLEW has loaded their pointers.
  GLenum err = glewInit();
  // GLEW on a GLX-less (EGL) context reports no GLX display but works.
  if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
    snprintf(ShaderMessage, sizeof ShaderMessage, "GLEW: %s", reinterpret_cast<const char *>(glewGetErrorString(err)));
    SDL_GL_DeleteContext(ctx);
    return nullptr;
  }
  if (!GLEW_VERSION_2_0) {
    snprintf(ShaderMessage, sizeof ShaderMessage, "OpenGL 2.0 or later is needed");
    SDL_GL_DeleteContext(ctx);
    return nullptr;
  }
  SDL_GL_SetSwapInterval((PreInitFlags & GPU_INIT_ENABLE_VSYNC) ? 1 : 0);
  glGenBuffers(1, &QuadBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, QuadBuffer);
  // Room for one quad, 4 corners of 9 floats or 144 bytes; each blit fills it anew.
  glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 4 * 9, nullptr, GL_STREAM_DRAW);
  TheTarget = {window, ctx, w, h};
  HaveTarget = true;
  return &TheTarget;
}

void GPU_Quit() {
  if (!HaveTarget) return;
  // The buffer is deleted while its context still exists.
  if (QuadBuffer) glDeleteBuffers(1, &QuadBuffer), QuadBuffer = 0;
  SDL_GL_DeleteContext(TheTarget.Context);
  HaveTarget = false;
}

GPU_Image *GPU_CopyImageFromSurface(SDL_Surface *surface) {
  // Only the pixel size is checked; the upload reads the pixels as 5-6-5, so the caller must pass
  // that layout.
  if (!HaveTarget || !surface || surface->format->BytesPerPixel != 2) return nullptr;
  // At first a blit draws the image at its texel size, with the anchor in the centre.
  GPU_Image *img = new GPU_Image{0, surface->w, surface->h, float(surface->w), float(surface->h), 0.5f, 0.5f};
  glGenTextures(1, &img->Texture);
  glBindTexture(GL_TEXTURE_2D, img->Texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // The row length counts pixels, hence half the pitch: a surface 5 wide with a pitch of 12 has
  // rows of 6. The alignment of 2 keeps GL from rounding a 14-byte row up to 16.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 2);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, surface->w, surface->h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
               surface->pixels);
  // The row length is lasting GL state and would misplace the rows of later uploads that expect 0.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &img->Texture);
    delete img;
    snprintf(ShaderMessage, sizeof ShaderMessage, "texture upload failed");
    return nullptr;
  }
  return img;
}

void GPU_FreeImage(GPU_Image *image) {
  if (!image) return;
  // After GPU_Quit the texture has gone with its context, so only the record is freed.
  if (HaveTarget) glDeleteTextures(1, &image->Texture);
  delete image;
}

void GPU_SetAnchor(GPU_Image *image, float x, float y) { image->AnchorX = x, image->AnchorY = y; }

void GPU_SetImageFilter(GPU_Image *image, int filter) {
  glBindTexture(GL_TEXTURE_2D, image->Texture);
  // Any value other than GPU_FILTER_NEAREST gives linear filtering.
  GLint f = filter == GPU_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

void GPU_SetImageVirtualResolution(GPU_Image *image, uint16_t w, uint16_t h) {
  // Changes only the size drawn; texture coordinates still go by Width and Height.
  image->VirtualW = w, image->VirtualH = h;
}

void GPU_UpdateImage(GPU_Image *image, const GPU_Rect *imageRect, SDL_Surface *surface, const GPU_Rect *surfaceRect) {
  (void)imageRect;
  int x = 0, y = 0, w = surface->w, h = surface->h;
  if (surfaceRect) x = int(surfaceRect->x), y = int(surfaceRect->y), w = int(surfaceRect->w), h = int(surfaceRect->h);
  // Cuts the part to the image: x = -3 with w = 10 becomes x = 0 with w = 7. If nothing is left,
  // nothing is uploaded.
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > image->Width) w = image->Width - x;
  if (y + h > image->Height) h = image->Height - y;
  if (w <= 0 || h <= 0) return;
  glBindTexture(GL_TEXTURE_2D, image->Texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 2);
  // Rows lie pitch bytes apart and a pixel takes 2 bytes: x = 4, y = 2 with a pitch of 640 starts
  // at byte 1288.
  const uint8_t *p = static_cast<const uint8_t *>(surface->pixels) + y * surface->pitch + x * 2;
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, p);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

uint32_t GPU_CompileShader(int type, const char *source) {
  GLuint s = glCreateShader(type == GPU_VERTEX_SHADER ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The log has to be fetched before the shader is deleted.
    glGetShaderInfoLog(s, sizeof ShaderMessage, nullptr, ShaderMessage);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

uint32_t GPU_LinkShaders(uint32_t vertex, uint32_t fragment) {
  GLuint p = glCreateProgram();
  glAttachShader(p, vertex);
  glAttachShader(p, fragment);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glGetProgramInfoLog(p, sizeof ShaderMessage, nullptr, ShaderMessage);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void GPU_FreeShaderProgram(uint32_t program) {
  if (program) glDeleteProgram(program);
}

GPU_ShaderBlock GPU_LoadShaderBlock(uint32_t program, const char *position, const char *texcoord, const char *color,
                                    const char *mvp) {
  GPU_ShaderBlock b;
  // A variable the linker dropped as unused gives -1 just like a missing one, and GPU_Blit then
  // skips it.
  b.position_loc = glGetAttribLocation(program, position);
  b.texcoord_loc = glGetAttribLocation(program, texcoord);
  b.color_loc = glGetAttribLocation(program, color);
  b.modelViewProjection_loc = glGetUniformLocation(program, mvp);
  return b;
}

void GPU_ActivateShaderProgram(uint32_t program, const GPU_ShaderBlock *block) {
  glUseProgram(program);

  // The block is copied, so the caller's need not outlive the call; with null, blits pass neither
  // attributes nor matrix.
  ActiveBlock = block ? *block : GPU_ShaderBlock{-1, -1, -1, -1};
}

void GPU_DeactivateShaderProgram() {
  glUseProgram(0);

}

int GPU_GetUniformLocation(uint32_t program, const char *name) { return glGetUniformLocation(program, name); }
void GPU_SetUniformf(int location, float value) {
  // Acts on the program in use, so the location must come from that one.
  if (location >= 0) glUniform1f(location, value);
}

void GPU_Clear(GPU_Target *target) {
  int w, h;
  // The size in pixels can differ from the window's size, and asking on each clear follows a
  // resize.
  SDL_GL_GetDrawableSize(target->Window, &w, &h);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GPU_Blit(GPU_Image *image, const GPU_Rect *src, GPU_Target *target, float x, float y) {
  // src chooses the texels but not the drawn size: a smaller src is stretched over the same area.
  GPU_Rect r = src ? *src : GPU_Rect{0, 0, float(image->Width), float(image->Height)};
  const float w = image->VirtualW, h = image->VirtualH;
  // A virtual size of 640 x 400 with anchor 0.5, 0.5 placed at (320, 200) covers 0 to 640 across
  // and 0 to 400 down.
  const float x0 = x - image->AnchorX * w, y0 = y - image->AnchorY * h, x1 = x0 + w, y1 = y0 + h;
  const float u0 = r.x / image->Width, v0 = r.y / image->Height;
  const float u1 = (r.x + r.w) / image->Width, v1 = (r.y + r.h) / image->Height;
  // x y z, s t, r g b a per corner.
  const float quad[4][9] = {{x0, y0, 0, u0, v0, 1, 1, 1, 1},
                            {x1, y0, 0, u1, v0, 1, 1, 1, 1},
                            {x0, y1, 0, u0, v1, 1, 1, 1, 1},
                            {x1, y1, 0, u1, v1, 1, 1, 1, 1}};
  // Orthographic projection of the target's virtual size, y down.
  const float tw = float(target->Width), th = float(target->Height);
  // Stored column by column. With tw = 640, x = 0 gives -1 and x = 640 gives 1; y = 0 gives 1, the
  // top edge, and y = th gives -1.
  const float mvp[16] = {2 / tw, 0, 0, 0, 0, -2 / th, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
  glBindTexture(GL_TEXTURE_2D, image->Texture);
  glBindBuffer(GL_ARRAY_BUFFER, QuadBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
  const GPU_ShaderBlock &b = ActiveBlock;
  if (b.modelViewProjection_loc >= 0) glUniformMatrix4fv(b.modelViewProjection_loc, 1, GL_FALSE, mvp);
  // A corner takes 36 bytes: position at 0, texture coordinate at 12, colour at 20.
  const GLsizei stride = sizeof(float) * 9;
  if (b.position_loc >= 0) {
    glEnableVertexAttribArray(GLuint(b.position_loc));
    glVertexAttribPointer(GLuint(b.position_loc), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  }
  if (b.texcoord_loc >= 0) {
    glEnableVertexAttribArray(GLuint(b.texcoord_loc));
    glVertexAttribPointer(GLuint(b.texcoord_loc), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void *>(sizeof(float) * 3));
  }
  if (b.color_loc >= 0) {
    glEnableVertexAttribArray(GLuint(b.color_loc));
    glVertexAttribPointer(GLuint(b.color_loc), 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void *>(sizeof(float) * 5));
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Enabled arrays are lasting state, so they are turned off before another program with other
  // locations draws.
  for (int loc : {b.position_loc, b.texcoord_loc, b.color_loc})
    if (loc >= 0) glDisableVertexAttribArray(GLuint(loc));
}

void GPU_Flip(GPU_Target *target) { SDL_GL_SwapWindow(target->Window); }
