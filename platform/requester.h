// Modal message requesters.
#pragma once
#include <string>

namespace platform {

// Shows a requester with a title, a text and one button. Always written to
// standard error too; shown only when a display is there and
// QVL_NO_REQUESTER_WINDOW is not set. In a window of its own it returns when
// it is answered; one the handler below takes is answered in the program's
// window later.
void ShowRequester(const std::string &title, const std::string &text, const std::string &button);

// A program with a window of its own shows its requesters in it: the
// handler takes a requester (true) or leaves it to a window of its own
// (false). None: every requester gets a window of its own.
using RequesterHandler = bool (*)(const std::string &title, const std::string &text, const std::string &button);
void SetRequesterHandler(RequesterHandler handler);

}  // namespace platform
