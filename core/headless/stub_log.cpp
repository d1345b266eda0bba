// What the stand-ins were asked (read by the tests).
#include "headless/stub_log.h"

SStubLog StubLog;
