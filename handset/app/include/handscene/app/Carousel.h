#ifndef HANDSCENE_APP_CAROUSEL_H
#define HANDSCENE_APP_CAROUSEL_H

#include "handscene/app/ThumbnailStrip.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace ombrix_m3g {
class Camera;
class Group;
class Mesh;
class World;
}

namespace handscene {

// What a build puts on the carousel: one panel per user, each with its items' pictures.
struct CarouselContent {
    int userCount = 0;
    int pictureWidth = 128;
    int pictureHeight = 64;
    std::vector<int> itemCount;  // per user
    std::vector<int> firstItem;  // per user, the item shown first
    ThumbnailStrip::PictureLoader picture; // RGBA texture pixels, empty when missing
    // Status texts after a turn and a scroll; none when these are empty.
    std::function<std::string(int user)> userName;
    std::function<std::string(int user, int item)> itemTitle;
};

// The world of panels on a circle, two rings, camera, light and background, and the turn and
// scroll steps that the render thread applies to it. Built on the UI thread; afterwards only
// the render thread touches it, but the current user and items may be read from any thread.
class Carousel {
public:
    static constexpr int TURN_FRAMES = 8;
    static constexpr int SCROLL_FRAMES = 4;

    Carousel(CarouselContent content, int firstUser);
    ~Carousel();

    // Builds the whole scene; writes "finished loading world".
    void buildWorld();

    // One frame of a turn toward the previous (-1) or next (+1) user; `changesUser` on the
    // last frame of the turn moves the highlight. Returns the new user's status text, if any.
    std::string turnStep(int direction, bool changesUser);
    // One frame of a scroll of the highlighted panel (the one highlighted when the scroll
    // began); fraction 0 ends it on the next item.
    // Returns the new item's status text on the last frame, if any.
    std::string scrollStep(int direction, float fraction, bool lastFrame);

    // The turn of one frame, in degrees: an eighth of the panel spacing.
    static float turnAngle(int userCount, int direction);
    // The fraction of a scroll frame for a counter that stood at `counter` before it.
    static float scrollFraction(int counter);

    int userCount() const { return m_content.userCount; }
    int currentUser() const { return m_currentUser; }
    int currentItem(int user) const { return m_currentItem[user]; }
    const boost::shared_ptr<ombrix_m3g::World>& world() const { return m_world; }
    const boost::shared_ptr<ombrix_m3g::Group>& carousel() const { return m_carousel; }
    const boost::shared_ptr<ombrix_m3g::Mesh>& panel(int user) const { return m_panels[user]; }
    const ThumbnailStrip& strip() const { return m_strip; }
    bool hasStatusTexts() const { return static_cast<bool>(m_content.userName); }
    std::string currentUserName() const { return m_content.userName ? m_content.userName(m_currentUser) : ""; }

private:
    void buildCarousel(int radius, int height, float scale);

    CarouselContent m_content;
    std::atomic<int> m_currentUser;
    std::vector<std::atomic<int>> m_currentItem;
    // The panel that a scroll toward the previous (0) or next (1) item is moving, -1 between
    // scrolls.
    int m_scrollingUser[2] = {-1, -1};
    boost::shared_ptr<ombrix_m3g::World> m_world;
    boost::shared_ptr<ombrix_m3g::Group> m_carousel;
    std::vector<boost::shared_ptr<ombrix_m3g::Mesh>> m_panels;
    boost::shared_ptr<ombrix_m3g::Camera> m_camera;
    ThumbnailStrip m_strip;
};

}

#endif
