// X errors on the library's connection are recorded, never fatal (Xlib's default handler would
// end the process hosting the library). Runs against a private X server.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None and Bool.
#include "XErrorTrap.h"

#include <string>

using namespace scenebridge;

TEST(XErrorTrap, ProtocolErrorsAreRecordedNotFatal)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    trapXErrors(display);
    EXPECT_EQ("", takeXError(display));
    XMapWindow(display, Window(0x7FFFFFF0)); // no such window
    XSync(display, False);
    EXPECT_EQ("BadWindow (invalid Window parameter)", takeXError(display));
    EXPECT_EQ("", takeXError(display)) << "taken once";
    EXPECT_FALSE(xConnectionLost());
    XCloseDisplay(display);
}
