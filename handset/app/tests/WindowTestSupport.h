#ifndef HANDSCENE_APP_TESTS_WINDOWTESTSUPPORT_H
#define HANDSCENE_APP_TESTS_WINDOWTESTSUPPORT_H

// Helpers of the tests that run the programs as a user starts them, on a private Xvfb.
#include "handscene/sample/SampleContent.h"
#include "handscene/sample/XScreenshot.h"

#include <sys/types.h>

struct _XDisplay;

#include <chrono>
#include <string>
#include <vector>

namespace handscene_test {

constexpr auto kPatience = std::chrono::seconds(30);

// The path of a program built beside the tests.
std::string program(const char* name);

// A program started with arguments and only the standard descriptors, ended (killed if need
// be) when the object goes.
class Program {
public:
    explicit Program(std::vector<std::string> args);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool started() const { return m_pid != 0; }
    // The exit code, or -1 when the program did not end in time or ended by a signal.
    int wait(std::chrono::milliseconds limit);
    // Asks the program to end, as the system does (SIGTERM).
    void terminate();

private:
    bool exited();
    std::vector<std::string> m_args;
    pid_t m_pid = 0;
    int m_status = 0;
    bool m_done = false;
};

// Pixels of the screenshot near `colour` (each channel within 24) in rows [top, bottom).
bool pixelsNearAt(const handscene::RgbImage& image, int x, int y, handscene::Rgb colour);
int pixelsNear(const handscene::RgbImage& image, handscene::Rgb colour, int top, int bottom);

// Waits until the window titled `title` shows at least `wanted` pixels of `colour` in the 3D
// view above the status line; the last screenshot stays in `image`.
bool waitForColour(const std::string& title, handscene::Rgb colour, int wanted, handscene::RgbImage& image);

// Waits until the window titled `title` shows.
bool waitForWindow(const std::string& title);

// Waits until the file exists.
bool waitForFile(const std::string& path);

// Waits until the status line of the window titled `title` reads `text`.
bool waitForStatus(const std::string& title, const std::string& text);

// Waits until the status line reads one of `texts`; its index, or -1.
int waitForStatusAmong(const std::string& title, const std::vector<std::string>& texts);

// Waits until two screenshots of the window a moment apart are the same: nothing moves. The
// last stays in `image`.
bool waitForRest(const std::string& title, handscene::RgbImage& image);

// Plays the user and the window manager on the display: X events to a program's top-level
// window, wherever it sits in the window tree.
class XClient {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool ok() const { return m_display != nullptr; }
    unsigned long find(const std::string& title);
    // How many windows bear the title.
    int count(const std::string& title);
    // A press and release of the key.
    void key(const std::string& title, unsigned long keySym);
    // Opens the Options menu (F1) and chooses its last item: Exit in Tesserine, Enable Tilt in
    // 3DGestix.
    void chooseLastOptionsItem(const std::string& title);
    // The close button of the window's title bar.
    void close(const std::string& title);
    // Puts the window into a frame window of this client's, as a reparenting window manager
    // does; false when there is no such window.
    bool reparentIntoFrame(const std::string& title);

private:
    _XDisplay* m_display;
};

}

#endif
