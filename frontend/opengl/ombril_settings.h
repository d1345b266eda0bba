// Hooks for the translation layer's settings (written at start, removed at
// exit) of the OpenGL build.
#pragma once

void QvlOmbrilApplySettings();
void QvlOmbrilRemoveSettings();
