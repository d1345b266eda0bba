// What the stand-ins were asked (read by the tests).
#include "stubs/stub_log.h"

SStubLog StubLog;
