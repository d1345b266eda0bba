// Pointer peripherals and crosshairs: the commands that move and fire the
// mouse, Super Scope, Justifiers and M.A.C.S. Rifle, the gun latch, the
// crosshair settings, images and crosshair files.
#pragma once
#include <cstdint>

#include "input/commands.h"

// Crosshair numbers.
enum { CrosshairMouse1, CrosshairMouse2, CrosshairSuperScope, CrosshairJustifier1, CrosshairJustifier2,
       CrosshairMacsRifle };

// Types 2, 3, 4, 7 and 9.
void QvlApplyPointerCommand(const CommandRecord &command, int32_t data1, int32_t data2);
// The end-of-frame step: resting gun latches, then latches and crosshairs
// of the peripherals in the active ports.
void QvlPointersEndOfFrame();
// Every crosshair value not set by the user gets its default.
void QvlSetDefaultCrosshairs();

// image -1 leaves the image; a null name leaves that colour.
void QvlSetControllerCrosshair(int crosshair, int8_t image, const char *foreground, const char *background);
void QvlGetControllerCrosshair(int crosshair, int8_t *image, const char **foreground, const char **background);
bool QvlLoadCrosshairFile(int image, const char *filename);
const char *QvlCrosshairImage(int image);
