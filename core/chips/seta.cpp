// The Seta window's routine pair and the set-up of the Seta chips.
#include "chips/seta.h"

#include "cpu/cpu.h"
#include "settings.h"
#include "chips/chip_freeze.h"

// Forwards window accesses through a replaceable pair of function pointers, which SetaInit selects
// by chip kind. The pair starts out as the ST010's, and a null pointer means open bus on reads and
// ignored writes. Two freeze blocks split the chips: one saves the ST010 record, the other only
// resets the handshakes after a load.
SSetaDSPAccess SetaDSPAccess = {ST010Write, ST010Read};

uint8_t SetaDSPRead(uint32_t address) { return SetaDSPAccess.Read ? SetaDSPAccess.Read(address) : OpenBus; }

// The routine takes the address first, the reverse of this function's order.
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

// The ST010's record is saved; the ST011 and ST018 only start afresh.
namespace {
const StateFieldSpec ST010Fields[] = {
    QVL_ARRAY(SST010State, input_params),
    QVL_ARRAY(SST010State, output_params),
    QVL_INT(SST010State, op_reg),
    QVL_INT(SST010State, execute),
    QVL_INT(SST010State, control_enable),
};
FreezeBlock HandshakeHook() {
  FreezeBlock b{};
  b.order = OrderST0;
  // This block carries no record, just the hook.
  b.present = [] { return EmulatorSettings.SetaChip == 2 || EmulatorSettings.SetaChip == 3; };
  b.post_load = [](int) { SetaPostLoadState(); };
  return b;
}
const QvlFreezeBlockRegistrar ST010Registrar(QvlChipRecordBlock("ST0", OrderST0, &ST010State, sizeof ST010State,
                                                                ST010Fields, QVL_FIELD_COUNT(ST010Fields),
                                                                [] { return EmulatorSettings.SetaChip == 1; }));
const QvlFreezeBlockRegistrar HandshakeRegistrar(HandshakeHook());
}  // namespace
