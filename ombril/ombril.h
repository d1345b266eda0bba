// Ombril, the bridge library: its public interface.
#pragma once
#include "ombril/settings.h"
