// The eight DMA/HDMA channels and the transfer entry points.
#pragma once
#include <cstdint>

struct SDmaChannel {
  uint8_t ReverseTransfer;
  uint8_t HDMAIndirectAddressing;
  uint8_t UnusedBit43x0;
  uint8_t AAddressFixed;
  uint8_t AAddressDecrement;
  uint8_t TransferMode;
  uint8_t BAddress;
  uint16_t AAddress;
  uint8_t ABank;
  uint16_t DMACount_Or_HDMAIndirectAddress;
  uint8_t IndirectBank;
  uint16_t Address;
  uint8_t Repeat;
  uint8_t LineCount;
  uint8_t UnknownByte;
  uint8_t DoTransfer;
};

extern SDmaChannel dma[8];

// General DMA of one channel, run to its end; false when nothing moved.
bool QvlRunDMATransfer(int channel);
// HDMA: frame set-up, and one line for the channels in mask (returns the new mask).
void QvlStartHDMA();
uint8_t QvlDoHDMA(uint8_t mask);
void QvlResetDMA();
