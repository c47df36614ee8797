#ifndef HANDSCENE_SAMPLE_XSCREENSHOT_H
#define HANDSCENE_SAMPLE_XSCREENSHOT_H

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace handscene {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top first
    const std::uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// The windows titled `title` anywhere in the window tree of `display` (also inside a window
// manager's frame), in tree order; the first of them, or 0. From the first call on, X errors
// of this process that say a window is gone (as one found may be by the time it is used) are
// ignored.
std::vector<unsigned long> titledWindows(_XDisplay* display, const std::string& title);
unsigned long findTitledWindow(_XDisplay* display, const std::string& title);

// The contents of the window titled `title` on $DISPLAY (its child windows
// included); false with a message in `error` when there is no display or no such window.
bool captureWindow(const std::string& title, RgbImage& out, std::string& error);

bool writePng(const std::string& path, const RgbImage& image, std::string& error);

}

#endif
