// Stand-in until the SRTC unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"
#include "ppu/ppu.h"

void SRTCReset() {}
void SRTCWritePort(uint8_t, uint16_t) {}
uint8_t SRTCReadPort() { return OpenBus; }
