// Stand-in for the on-screen text until the renderer's own lands (remove this
// file together with adding QvlDrawInfoLines).
#include "ppu.h"

void QvlDrawInfoLines(uint16_t *frame, uint32_t stride, uint32_t width, uint32_t height, int flag) {
  (void)frame, (void)stride, (void)width, (void)height, (void)flag;
}
