/*
 * Holds all of one user's thumbnails in one buffer and returns a sliding window of picture-sized
 * bytes for scroll animation.
 */
#include "handscene/app/ThumbnailStrip.h"

#include <algorithm>

namespace handscene {

bool ThumbnailStrip::load(int user, int itemCount, const PictureLoader& loader)
{
    // Reloads only when the user changes and returns whether it did.
    if (user == m_user)
        return false;
    m_user = user;
    m_itemCount = itemCount;
    m_pixels.assign(pictureBytes() * itemCount, 0);
    for (int k = 0; k < itemCount; ++k) {
        const std::vector<std::uint8_t> picture = loader(user, k);
        // A picture of the wrong size leaves its slot zero-filled.
        if (picture.size() == pictureBytes())
            std::copy(picture.begin(), picture.end(), m_pixels.begin() + pictureBytes() * k);
    }
    return true;
}

const std::uint8_t* ThumbnailStrip::window(int current, int direction, float fraction,
                                           std::vector<std::uint8_t>& composed) const
{
    const int n = m_itemCount;
    // The index wraps, so current 0 with direction -1 and n 5 gives 4.
    const int next = (current + direction + n) % n;
    const std::size_t rowBytes = std::size_t(m_width) * 4;
    const float h = float(m_height);
    const std::uint8_t* pictureCur = m_pixels.data() + pictureBytes() * current;
    const std::uint8_t* pictureNext = m_pixels.data() + pictureBytes() * next;
    const std::size_t ahead = std::size_t(h * fraction * float(rowBytes));         // H f W 4
    const std::size_t behind = std::size_t(h * (1.0f - fraction) * float(rowBytes)); // H (1-f) W 4
    if (direction > 0) {
        // For example, with h 64 and fraction 0.25 the window starts at row 48 of the current
        // picture and runs on into the next picture, which follows it in the buffer.
        const std::size_t startRow = std::size_t(h * (1.0f - fraction));
        if (next > 0)
            return pictureCur + startRow * rowBytes;
        // Last item to the first: the end of the last picture, then the start of picture 0.
        composed.assign(pictureBytes(), 0);
        std::copy_n(pictureCur + startRow * rowBytes, std::min(ahead, pictureBytes()), composed.begin());
        std::copy_n(m_pixels.data(), std::min(behind, pictureBytes() - std::min(ahead, pictureBytes())),
                    composed.begin() + std::min(ahead, pictureBytes()));
        return composed.data();
    }
    // Moving backward, the window starts ahead bytes into the previous picture.
    if (current > 0)
        return pictureNext + ahead;
    // First item to the last: the end of the last picture, then the start of picture 0.
    composed.assign(pictureBytes(), 0);
    std::copy_n(pictureNext + ahead, std::min(behind, pictureBytes()), composed.begin());
    std::copy_n(m_pixels.data(), std::min(ahead, pictureBytes() - std::min(behind, pictureBytes())),
                composed.begin() + std::min(behind, pictureBytes()));
    return composed.data();
}

}
