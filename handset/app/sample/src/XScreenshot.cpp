/*
 * Finds X windows by title, captures one as RGB pixels and writes it as PNG. titledWindows
 * installs, once per process, an error handler that drops errors meaning a window vanished, then
 * walks the whole tree from the root. captureWindow opens its own display connection on each call,
 * reads the first matching window's image and unpacks each pixel by the image's colour masks.
 */
#include "handscene/sample/XScreenshot.h"

#include "ImageFiles.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace handscene {
namespace {

// The handler in place before ignoreWindowsGone; any error not about a vanished window goes to it.
XErrorHandler g_earlierHandler = nullptr;

// A window found by title may be gone by the time it is read or sent to: its program gave way or
// ended meanwhile. Errors that say so are expected; any other goes to the handler before.
int ignoreWindowsGone(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)
        return 0;
    // With no earlier handler the error is dropped as well.
    return g_earlierHandler != nullptr ? g_earlierHandler(display, error) : 0;
}

void expectWindowsToGo()
{
    // A function-local static runs the install exactly once, so the saved handler is never
    // overwritten with ignoreWindowsGone itself.
    static const bool installed = [] {
        g_earlierHandler = XSetErrorHandler(ignoreWindowsGone);
        return true;
    }();
    (void)installed;
}

// Every window titled `title` at or below `window`, in tree order.
void collectTitled(Display* display, Window window, const std::string& title, std::vector<unsigned long>& found)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        if (title == name)
            found.push_back(window);
        XFree(name);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A window gone since it was listed fails here, and only its subtree is skipped; the search
    // goes on.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
        collectTitled(display, children[i], title, found);
    if (children != nullptr)
        XFree(children);
}

// Gives the position of the lowest set bit: mask 0xFF0000 gives 16, and 0 gives 0.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}

std::vector<unsigned long> titledWindows(Display* display, const std::string& title)
{
    expectWindowsToGo();
    std::vector<unsigned long> found;
    collectTitled(display, DefaultRootWindow(display), title, found);
    return found;
}

unsigned long findTitledWindow(Display* display, const std::string& title)
{
    const std::vector<unsigned long> found = titledWindows(display, title);
    return found.empty() ? 0 : found.front();
}

bool captureWindow(const std::string& title, RgbImage& out, std::string& error)
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        error = "cannot open the X display";
        return false;
    }
    const Window window = findTitledWindow(display.get(), title);
    XWindowAttributes attributes{};
    // Only a mapped, viewable window is read, since XGetImage cannot read one that is not.
    if (window == 0 || !XGetWindowAttributes(display.get(), window, &attributes) ||
        attributes.map_state != IsViewable) {
        error = "no window titled \"" + title + "\" is showing";
        return false;
    }
    XImage* image = XGetImage(display.get(), window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        error = "cannot read the window's pixels";
        return false;
    }
    out.width = attributes.width;
    out.height = attributes.height;
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* p = &out.rgb[(std::size_t(y) * out.width + x) * 3];
            // Masking then shifting moves each channel to the bottom: with mask 0xFF0000 and shift
            // 16, pixel 0x3366CC gives red 0x33.
            p[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> rs);
            p[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> gs);
            p[2] = static_cast<std::uint8_t>((pixel & image->blue_mask) >> bs);
        }
    XDestroyImage(image);
    return true;
}

bool writePng(const std::string& path, const RgbImage& image, std::string& error)
{
    ombrix_test::PngImage png;
    png.width = image.width;
    png.height = image.height;
    png.rows.assign(image.rgb.begin(), image.rgb.end());
    ombrix_test::Bytes bytes;
    try {
        bytes = ombrix_test::writePng(png);
    } catch (const std::runtime_error&) {
        error = "cannot encode " + path;
        return false;
    }
    // fclose runs on every return through the unique_ptr.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}
