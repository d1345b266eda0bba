// The Seta window's routine pair and the set-up of the Seta chips.
#include "chips/seta.h"

#include "cpu/cpu.h"

SSetaDSPAccess SetaDSPAccess = {ST010Write, ST010Read};

uint8_t SetaDSPRead(uint32_t address) { return SetaDSPAccess.Read ? SetaDSPAccess.Read(address) : OpenBus; }

void SetaDSPWrite(uint8_t value, uint32_t address) {
  if (SetaDSPAccess.Write) SetaDSPAccess.Write(address, value);
}

void SetaInit(uint8_t kind) {
  if (kind == 2) SetaDSPAccess = {ST011Write, ST011Read};
  else if (kind == 3) SetaDSPAccess = {nullptr, nullptr};
  else SetaDSPAccess = {ST010Write, ST010Read};
  ST011Reset();
  ST018Reset();
}

void SetaPostLoadState() {
  ST011Reset();
  ST018Reset();
}
