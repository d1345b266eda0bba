// What the core asks of the controller layer.
#pragma once

void QvlDoAutoJoypad();
void QvlVerifyControllers();
