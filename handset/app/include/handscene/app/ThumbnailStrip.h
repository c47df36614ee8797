#ifndef HANDSCENE_APP_THUMBNAILSTRIP_H
#define HANDSCENE_APP_THUMBNAILSTRIP_H

#include <cstdint>
#include <functional>
#include <vector>

namespace handscene {

// One user's thumbnails one below the other (one picture of width x height RGBA pixels per
// item, an unreadable one black), and the sliding window a scroll step shows of them.
class ThumbnailStrip {
public:
    using PictureLoader = std::function<std::vector<std::uint8_t>(int user, int item)>;

    ThumbnailStrip(int width, int height) : m_width(width), m_height(height) {}

    int user() const { return m_user; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t pictureBytes() const { return std::size_t(m_width) * m_height * 4; }

    // Loads the user's pictures unless that user's strip is loaded already; true when it loaded.
    bool load(int user, int itemCount, const PictureLoader& loader);

    // The picture-sized window of the step from item `current` toward `direction` (+1 or -1)
    // at `fraction` of the way back from the next item: a pointer into the strip, or into
    // `composed` on the wrap-around steps.
    const std::uint8_t* window(int current, int direction, float fraction, std::vector<std::uint8_t>& composed) const;

    int itemCount() const { return m_itemCount; }

private:
    int m_width;
    int m_height;
    int m_user = -1;
    int m_itemCount = 0;
    std::vector<std::uint8_t> m_pixels;
};

}

#endif
