// Saves the window with the given title on $DISPLAY as a PNG file, waiting up to the given
// number of seconds for it to show.
//   handscene-screenshot TITLE PATH [SECONDS]
#include "handscene/sample/XScreenshot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: handscene-screenshot TITLE PATH [SECONDS]\n");
        return 2;
    }
    const double seconds = argc == 4 ? std::atof(argv[3]) : 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    handscene::RgbImage image;
    std::string error;
    while (!handscene::captureWindow(argv[1], image, error)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "handscene-screenshot: %s\n", error.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!handscene::writePng(argv[2], image, error)) {
        std::fprintf(stderr, "handscene-screenshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
