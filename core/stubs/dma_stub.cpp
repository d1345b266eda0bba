// Stand-in for DMA and HDMA: transfers move nothing and HDMA ends at once.
#include "dma.h"

SDmaChannel dma[8];

bool QvlRunDMATransfer(int channel) {
  (void)channel;
  return false;
}
void QvlStartHDMA() {}
uint8_t QvlDoHDMA(uint8_t mask) {
  (void)mask;
  return 0;
}
void QvlResetDMA() {}
