#include "settings.h"

SEmulatorSettings EmulatorSettings;
