#pragma once
// Xlib reports errors through process-wide handlers whose defaults end the
// process. Every X11 service of this folder registers its connections here;
// errors on them are recorded per thread (Xlib calls the handler on the thread
// whose request failed) and turned into exceptions by the service, while
// errors on anyone else's connection (Qt's) go to the handlers installed
// before ours.
#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace vardant::platform::x11 {

// Installs the handlers once per process, chaining to the ones already set.
// Call it after the Qt application exists, so Qt's are the ones chained to.
void install_error_handlers();

// Opens a connection whose errors are recorded on this thread; null when the
// display cannot be opened or this thread holds too many connections.
// `failure` then says why.
Display* open_display(std::string& failure);
// Closes a connection of open_display on the thread that opened it.
void close_display(Display* display);

// True once the connection of this thread was lost; cleared by open_display.
bool connection_lost();
// The first error recorded on this thread since the last call, described with
// `request`; the record is cleared.
std::optional<std::string> take_error(const char* request);
// Forgets an error recorded on this thread, before a request whose own error matters.
void clear_error();

}  // namespace vardant::platform::x11
