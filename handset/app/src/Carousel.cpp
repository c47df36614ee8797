/*
 * Builds and animates a 3D carousel with the ombrix_m3g scene classes: one curved panel per user
 * round a vertical axis, each textured with that user's current picture. buildWorld must run
 * first, since it creates m_carousel and m_panels, which turnStep and scrollStep use. turnStep
 * rotates the ring by a share of one panel per frame and moves the highlight; scrollStep slides
 * the user's pictures across a panel and advances m_currentItem when a scroll ends.
 */
#include "handscene/app/Carousel.h"

#include "handscene/app/CarouselMeshes.h"

#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <algorithm>
#include <cstdio>

using namespace ombrix_m3g;

namespace handscene {

// firstUser is clamped into range: 2 with 9 users stays 2, and with no users the highlight index
// becomes 0.
Carousel::Carousel(CarouselContent content, int firstUser)
    : m_content(std::move(content)),
      // With fewer users than the first highlighted panel needs, the last panel is highlighted.
      m_currentUser(std::max(0, std::min(firstUser, m_content.userCount - 1))),
      m_currentItem(static_cast<std::size_t>(std::max(0, m_content.userCount))),
      m_strip(m_content.pictureWidth, m_content.pictureHeight)
{
    // Set explicitly, since default-constructed std::atomic elements hold no defined value before
    // C++20.
    for (std::atomic<int>& item : m_currentItem)
        item = 0;
    // Pads itemCount and firstItem to one entry per user, so indexing either by user never runs
    // past its end.
    m_content.itemCount.resize(m_currentItem.size(), 0);
    m_content.firstItem.resize(m_currentItem.size(), 0);
}

Carousel::~Carousel() = default;

void Carousel::buildWorld()
{
    m_world = World::create();
    buildCarousel(100, 50, 1.0f);
    if (!m_panels.empty())
        highlightPanel(m_panels[m_currentUser], true);
    m_world->addChild(m_carousel);

    m_world->addChild(buildRing(80, 110, 1.0f));
    boost::shared_ptr<Mesh> lowerRing = buildRing(80, 110, 1.0f);
    lowerRing->translate(0, -10, 0);
    lowerRing->getVertexBuffer()->setDefaultColor(0x00000F00);
    m_world->addChild(lowerRing);

    m_camera = Camera::create();
    m_camera->setTranslation(0, 40, 250);
    m_camera->setOrientation(-10, 1, 0, 0);
    m_camera->setPerspective(45, 320.0f / 280.0f, 1, 999);
    m_world->addChild(m_camera);
    m_world->setActiveCamera(m_camera);

    boost::shared_ptr<Light> light = Light::create();
    light->setRenderingEnable(true);
    light->scale(100, 100, 100);
    light->setTranslation(0, 100, 250);
    light->setOrientation(-45, 1, 0, 0);
    light->setIntensity(1.0f);
    m_world->addChild(light);

    boost::shared_ptr<Background> background = Background::create();
    background->setColorClearEnable(true);
    background->setDepthClearEnable(true);
    background->setColor(0x00100000);
    m_world->setBackground(background);
    std::printf("finished loading world\n");
    std::fflush(stdout);
}

void Carousel::buildCarousel(int radius, int height, float scale)
{
    m_carousel = Group::create();
    const int n = m_content.userCount;
    m_panels.clear();
    for (int i = 0; i < n; ++i) {
        // The starting item wraps into range: firstItem 7 with 5 items starts on item 2; a user
        // with no items stays at 0 and gets no picture.
        m_currentItem[i] = m_content.itemCount[i] > 0 ? m_content.firstItem[i] % m_content.itemCount[i] : 0;
        boost::shared_ptr<Mesh> panel =
            buildCurvedPanel(static_cast<std::int16_t>(radius), static_cast<std::int16_t>(height),
                             float(3.14159265 / n), scale);
        // Panel i faces -360 * i / n degrees about the vertical axis; with 9 users panel 3 is at
        // -120.
        panel->setOrientation(float(-360.0 * i / n), 0, 1, 0);
        m_carousel->addChild(panel);
        m_panels.push_back(panel);
        if (m_content.itemCount[i] == 0)
            continue;
        const std::vector<std::uint8_t> pixels = m_content.picture(i, m_currentItem[i]);
        // A picture whose byte count differs from one strip picture is skipped, and the panel
        // stays untextured.
        if (pixels.size() == m_strip.pictureBytes())
            setPanelPicture(panel, m_content.pictureWidth, m_content.pictureHeight, pixels.data(),
                            Texture2D::FUNC_DECAL);
    }
}

float Carousel::turnAngle(int userCount, int direction)
{
    // TURN_FRAMES steps make one panel's worth of rotation: with 9 users, 40 degrees in all.
    return float(direction) * (360.0f / float(userCount)) / float(TURN_FRAMES);
}

float Carousel::scrollFraction(int counter)
{
    // Counter 1 gives 0 and counter SCROLL_FRAMES gives (SCROLL_FRAMES - 1) / 4, the value
    // scrollStep takes as a scroll's first frame.
    return float(double((counter - 1) % SCROLL_FRAMES) * 1.0 / 4.0);
}

std::string Carousel::turnStep(int direction, bool changesUser)
{
    const int n = m_content.userCount;
    if (n == 0)
        return {};
    m_carousel->preRotate(turnAngle(n, direction), 0, 1, 0);
    if (!changesUser)
        return {};
    highlightPanel(m_panels[m_currentUser], false);
    m_currentUser = (m_currentUser + direction + n) % n;
    highlightPanel(m_panels[m_currentUser], true);
    return m_content.userName ? m_content.userName(m_currentUser) : std::string();
}

std::string Carousel::scrollStep(int direction, float fraction, bool lastFrame)
{
    // A scroll stays with the panel it began on (its first frame has fraction 0.75) until it
    // ends on an item, should a turn bring another panel to the front meanwhile: once movement
    // stops, every panel shows one whole thumbnail.
    int& scrolling = m_scrollingUser[direction > 0 ? 1 : 0];
    // There is one slot per direction, and -1 means no scroll that way is under way, so the next
    // frame takes the highlighted panel; the final frame frees the slot again.
    if (scrolling < 0 || fraction == scrollFraction(SCROLL_FRAMES))
        scrolling = m_currentUser;
    const int user = scrolling;
    if (fraction == 0.0f)
        scrolling = -1;
    const int n = user < m_content.userCount ? m_content.itemCount[user] : 0;
    if (n > 0) {
        m_strip.load(user, n, m_content.picture);
        std::vector<std::uint8_t> composed;
        const std::uint8_t* window = m_strip.window(m_currentItem[user], direction, fraction, composed);
        setPanelPicture(m_panels[user], m_strip.width(), m_strip.height(), window, Texture2D::FUNC_REPLACE);
        // Only the final frame, fraction 0, advances the item: item 4 of 5 scrolling by +1 wraps
        // to 0.
        if (fraction == 0.0f)
            m_currentItem[user] = (m_currentItem[user] + direction + n) % n;
    }
    // The item Enter opens: the highlighted panel's, which a turn may have changed meanwhile.
    const int front = m_currentUser;
    if (!lastFrame || !m_content.itemTitle || front >= m_content.userCount)
        return {};
    return m_content.itemTitle(front, m_content.itemCount[front] > 0 ? m_currentItem[front].load() : 0);
}

}
