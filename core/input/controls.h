// The controller layer as the rest of the system sees it: ports and
// peripherals, joypad reads, commands and their mapping, pointer devices and
// crosshairs, frame records.
#pragma once

#include "input/commands.h"
#include "input/emucommands.h"
#include "input/framerecords.h"
#include "input/mapping.h"
#include "input/pointers.h"
#include "input/ports.h"
#include "input/reads.h"
