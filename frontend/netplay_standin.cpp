// Stand-in for the network play client until it exists: a connection is
// never made, so "-net" ends the start with the connection failure.
#include "qvl_frontend.h"

SNetPlayClientState NetPlayClientState;

int QvlNetPlayConnect(const char *server, int port, const char *title) {
  (void)server, (void)port, (void)title;
  return 0;
}
int QvlNetPlayPollMessages(int milliseconds) {
  (void)milliseconds;
  return 0;
}
int QvlNetPlayWaitForData(int milliseconds) {
  (void)milliseconds;
  return 0;
}
void QvlNetPlaySendJoypad(uint32_t word) { (void)word; }
uint32_t QvlNetPlayGetJoypad(int n) {
  (void)n;
  return 0;
}
void QvlNetPlayAdvanceFrame() {}
void QvlNetPlayDisconnect() { NetPlayClientState.NetPlayConnected = 0; }
