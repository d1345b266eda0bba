// Short sound effects from WAV files, played to their end (as a sound
// datatype object that signals when done).
#pragma once
#include <string>

namespace platform {

// Plays the file once at full volume and returns when it has played, after
// at most its own length (plus a little slack for the device), or at once
// when it cannot be played (false). A break request (SIGINT) cuts it short.
bool PlayWavAndWait(const std::string &file);

}  // namespace platform
