#ifndef HANDSCENE_PLATFORM_BROWSERLAUNCHER_H
#define HANDSCENE_PLATFORM_BROWSERLAUNCHER_H

#include <string>

namespace handscene {

constexpr int BROWSER_ENDED = 0;       // the browser process ended within the wait
constexpr int BROWSER_WAIT_TIMEOUT = 258; // the wait passed; the process is reaped later
constexpr int BROWSER_REFUSED_URL = -1;   // not an http or https address: nothing started

// Starts `command` (looked up on PATH, no shell) with `url` as its one argument and waits up to
// `waitMs` for it to end. Returns one of the codes above, or the error number when the command
// cannot be started (after "Failed to start IE:" and the number on standard output).
int launchBrowser(const std::string& command, const std::string& url, long waitMs);

}

#endif
