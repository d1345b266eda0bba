// Modal message requesters.
#pragma once
#include <string>

namespace platform {

// Shows a requester with a title, a text and one button and returns when it
// is answered. Always written to standard error too; a window is shown only
// when a display is there and QVL_NO_REQUESTER_WINDOW is not set.
void ShowRequester(const std::string &title, const std::string &text, const std::string &button);

}  // namespace platform
