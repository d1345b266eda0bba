// Stand-ins for the host callbacks of the input layer, for the headless
// programs: nothing is polled and no port command exists. The emulator
// program's event loop defines the real ones.
#include "input/mapping.h"

__attribute__((weak)) bool QvlQueryButton(uint32_t id, bool *pressed) {
  (void)id, (void)pressed;
  return false;
}
__attribute__((weak)) bool QvlQueryAxis(uint32_t id, int16_t *value) {
  (void)id, (void)value;
  return false;
}
__attribute__((weak)) bool QvlQueryPointer(uint32_t id, int16_t *x, int16_t *y) {
  (void)id, (void)x, (void)y;
  return false;
}
__attribute__((weak)) void QvlForwardPortCommand(CommandRecord command, int32_t data1, int32_t data2) {
  (void)command, (void)data1, (void)data2;
}
