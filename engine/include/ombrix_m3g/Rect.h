#ifndef OMBRIX_M3G_RECT_H
#define OMBRIX_M3G_RECT_H

#include <algorithm>
#include <cstdint>

namespace ombrix_m3g {

// An integer rectangle: viewports, image sizes, crops and upload regions.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    Rect() {}
    Rect(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {}

    void set(int x_, int y_, int width_, int height_)
    {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }

    bool operator==(const Rect& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }

    // Computed in 64 bits, so that no rectangle near the int range wraps into containment.
    bool contains(const Rect& r) const
    {
        return r.x >= x && r.y >= y && int64_t(r.x) + r.width <= int64_t(x) + width
            && int64_t(r.y) + r.height <= int64_t(y) + height;
    }

    // A width or height of 0 or less means the two do not overlap.
    Rect intersect(const Rect& o) const
    {
        const int64_t left = std::max(x, o.x);
        const int64_t top = std::max(y, o.y);
        const int64_t right = std::min(int64_t(x) + width, int64_t(o.x) + o.width);
        const int64_t bottom = std::min(int64_t(y) + height, int64_t(o.y) + o.height);
        return Rect(int(left), int(top), int(std::max<int64_t>(right - left, INT32_MIN)),
                    int(std::max<int64_t>(bottom - top, INT32_MIN)));
    }
};

}

#endif
