// The eight DMA/HDMA channels: general DMA transfers and per-line HDMA.
#pragma once
#include <cstdint>

struct SDmaChannel {
  uint8_t ReverseTransfer;         // $43x0 bit 7: B bus to A bus
  uint8_t HDMAIndirectAddressing;  // $43x0 bit 6
  uint8_t UnusedBit43x0;           // $43x0 bit 5
  uint8_t AAddressFixed;           // $43x0 bit 3 (wins over the decrement)
  uint8_t AAddressDecrement;       // $43x0 bit 4
  uint8_t TransferMode;            // $43x0 bits 0-2
  uint8_t BAddress;                // $43x1
  uint16_t AAddress;               // $43x2/$43x3
  uint8_t ABank;                   // $43x4
  uint16_t DMACount_Or_HDMAIndirectAddress;  // $43x5/$43x6, 0 = 65536
  uint8_t IndirectBank;            // $43x7
  uint16_t Address;                // $43x8/$43x9: HDMA table position
  uint8_t Repeat;                  // $43xA: 1 transfers on the first line only
  uint8_t LineCount;               // $43xA: lines left in the entry, 1-128
  uint8_t UnknownByte;             // $43xB/$43xF
  uint8_t DoTransfer;              // HDMA transfers on the next line
};

extern SDmaChannel dma[8];
// Host address of each channel's next HDMA data byte, or null to look it up.
extern uint8_t *HdmaSourcePointers[8];
// Receives S-DD1 output for a transfer.
extern uint8_t Sdd1DmaBuffer[0x10000];

// The channels of the running $420B write that are still to transfer. HDMA
// starting on a channel (frame set-up or a line) takes it: the bit drops
// here, and a transfer running on it stops.
extern uint8_t DmaPendingChannels;

// One general DMA transfer; false when HDMA on the same channel cut it off.
bool QvlRunDMATransfer(int channel);
void QvlResetDMA();
// 8 master clocks for one byte and the due line events; false when HDMA ran
// on this channel meanwhile.
bool QvlDmaChargeByte(int channel);

void QvlDmaWriteVramLowTiled(uint8_t byte);
void QvlDmaWriteVramHighTiled(uint8_t byte);
void QvlDmaWriteVramLow(uint8_t byte);
void QvlDmaWriteVramHigh(uint8_t byte);

// HDMA: frame set-up, and one line for the channels in mask (returns the new mask).
void QvlStartHDMA();
uint8_t QvlDoHDMA(uint8_t mask);

// Set by ROM identification for the one game that needs it: an HDMA
// transfer to $2104 first points the OAM address at 0x10C.
extern uint8_t UniracersHack;

// Cartridge chips that replace the A-bus source of a transfer.
void SDD1Decompress(uint8_t *out, const uint8_t *in, int length);  // length 0 = 65536
uint8_t SPC7110ReadDecompressedByte();
void SPC7110DmaCountDown(uint16_t count);  // the chip's byte counter
