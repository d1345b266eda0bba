// A small layer in the manner of SDL_gpu over OpenGL (through GLEW): one
// window target, images from 16-bit surfaces, GLSL programs with a shader
// block, and a textured-quad blit.
#pragma once
#include <SDL.h>

#include <cstdint>

struct GPU_Target {
  SDL_Window *Window;
  SDL_GLContext Context;
  int Width, Height;  // virtual size the blits are placed in
};

struct GPU_Image {
  unsigned Texture;
  int Width, Height;         // texels
  float VirtualW, VirtualH;  // size a blit draws at
  float AnchorX, AnchorY;
};

struct GPU_Rect {
  float x, y, w, h;
};

struct GPU_ShaderBlock {
  int position_loc, texcoord_loc, color_loc, modelViewProjection_loc;
};

enum { GPU_VERTEX_SHADER = 0, GPU_FRAGMENT_SHADER = 1 };
enum { GPU_FILTER_NEAREST = 0, GPU_FILTER_LINEAR = 1 };
enum {
  GPU_INIT_ENABLE_VSYNC = 0x1,
  GPU_INIT_DISABLE_VSYNC = 0x2,
  GPU_INIT_DISABLE_DOUBLE_BUFFER = 0x4,
  GPU_INIT_REQUEST_COMPATIBILITY_PROFILE = 0x10,
  GPU_INIT_USE_COPY_TEXTURE_UPLOAD_FALLBACK = 0x40,
};

void GPU_SetInitWindow(uint32_t windowId);
void GPU_SetPreInitFlags(uint32_t flags);
// Creates the GL context on the init window; null (reason in
// GPU_GetShaderMessage) on failure.
GPU_Target *GPU_Init(uint16_t w, uint16_t h, uint32_t flags);
void GPU_Quit();
// A texture of the surface's size holding its pixels (RGB 5-6-5 surfaces).
GPU_Image *GPU_CopyImageFromSurface(SDL_Surface *surface);
void GPU_FreeImage(GPU_Image *image);
void GPU_SetAnchor(GPU_Image *image, float x, float y);
void GPU_SetImageFilter(GPU_Image *image, int filter);
void GPU_SetImageVirtualResolution(GPU_Image *image, uint16_t w, uint16_t h);
// Uploads the part surfaceRect of surface (null: whole) to the same place.
void GPU_UpdateImage(GPU_Image *image, const GPU_Rect *imageRect, SDL_Surface *surface, const GPU_Rect *surfaceRect);

// 0 on failure; the log is in GPU_GetShaderMessage.
uint32_t GPU_CompileShader(int type, const char *source);
uint32_t GPU_LinkShaders(uint32_t vertex, uint32_t fragment);
void GPU_FreeShaderProgram(uint32_t program);
const char *GPU_GetShaderMessage();
GPU_ShaderBlock GPU_LoadShaderBlock(uint32_t program, const char *position, const char *texcoord,
                                    const char *color, const char *mvp);
void GPU_ActivateShaderProgram(uint32_t program, const GPU_ShaderBlock *block);
void GPU_DeactivateShaderProgram();
int GPU_GetUniformLocation(uint32_t program, const char *name);
void GPU_SetUniformf(int location, float value);

void GPU_Clear(GPU_Target *target);
// Draws src of image with its anchor at (x, y) of the target.
void GPU_Blit(GPU_Image *image, const GPU_Rect *src, GPU_Target *target, float x, float y);
void GPU_Flip(GPU_Target *target);
