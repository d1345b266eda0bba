// "quorvel-sdl" stands for a further emulator build that this set does not
// contain; the options window requires the file and runs it for the
// software and OpenGL renderers.
#include <cstdio>

int main() {
  fprintf(stderr, "quorvel-sdl: this emulator build is not part of this set; choose the Compositing or Ombril "
                  "renderer to start quorvel-sdlCOMP or quorvel-sdlEGL.\n");
  return 1;
}
