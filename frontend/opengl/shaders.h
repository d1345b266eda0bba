// The GLSL sources of the OpenGL build: one vertex shader and five variants
// of a scanline CRT fragment shader.
#pragma once

extern const char *const QvlVertexShaderSource;
// Shader number 0..4.
const char *QvlFragmentShaderSource(int number);
