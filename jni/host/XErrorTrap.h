#ifndef SCENEBRIDGE_XERRORTRAP_H
#define SCENEBRIDGE_XERRORTRAP_H

// X errors must not end the process hosting the library (Xlib's default handlers exit): a
// protocol error is recorded, and a lost connection leaves the display unusable rather than
// calling exit.
#include <X11/Xlib.h>

#include <string>

namespace scenebridge {

// Takes over the process's X error handlers for `display`, the library's one connection;
// errors of other connections still reach the handlers installed before.
void trapXErrors(Display* display);

// The text of the most recent protocol error since the last call, or empty; clears it.
std::string takeXError(Display* display);

// Whether the display's connection was lost.
bool xConnectionLost();

}

#endif
