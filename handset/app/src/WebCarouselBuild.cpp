/*
 * Configures the web-carousel build: its title, menu, keys and status texts, a loader that fetches
 * feeds and fills the carousel tables, and the video URL for the selected item. The fetched
 * content is shared between the loader and the later lambdas.
 */
#include "handscene/app/Builds.h"

#include "handscene/app/Commands.h"
#include "handscene/app/ThumbnailPictures.h"
#include "handscene/app/WebClient.h"

#include <memory>

namespace handscene {

std::vector<KeyBinding> deviceKeys(std::uint8_t actionScan, std::uint8_t gestureScan)
{
    // Return and KP_Enter both send the action scan, and space sends the gesture scan.
    return {{"Left", SCAN_PREV_USER}, {"Right", SCAN_NEXT_USER}, {"Up", SCAN_PREV_ITEM},
            {"Down", SCAN_NEXT_ITEM}, {"Return", actionScan},    {"KP_Enter", actionScan},
            {"space", gestureScan}};
}

ShellConfig webCarouselBuild(const Settings& settings)
{
    ShellConfig config;
    config.title = "3DGestix";
    config.menu.leftLabel = "Options";
    config.menu.leftItems = {
        {"", "Connect Sensor", IDM_CONNECT_SENSOR},   {"Gestix", "Record", IDM_GESTURE_RECORD},
        {"Gestix", "Recognize", IDM_GESTURE_RECOGNIZE}, {"Gestix", "Enable", IDM_GESTURE_ENABLE},
        {"Gestix", "Disable", IDM_GESTURE_DISABLE},   {"", "Disable Tilt", IDM_TILT_DISABLE},
        {"", "Enable Tilt", IDM_TILT_ENABLE},
    };
    config.menu.rightLabel = "Exit";
    config.menu.rightCommand = IDM_EXIT;
    config.keys = deviceKeys(SCAN_OPEN_VIDEO, SCAN_GESTURE);
    config.statusCreationText = "Not connected";
    config.loadingText = "Loading reelhive...";
    config.firstUser = 1;

    // The tables stay with the program: the video key and the status line read them later.
    auto content = std::make_shared<WebContent>();
    const auto urls = std::make_shared<ServiceUrls>(settings);
    // The loader captures settings by copy, so the caller's Settings may go away.
    config.loadContent = [settings, content](CarouselContent& carousel, const AbortCheck& leaving) {
        const int result = loadWebContent(settings, *content, leaving);
        if (result != LOAD_OK)
            return result;
        carousel.userCount = content->userCount();
        for (const std::vector<FeedItem>& items : content->items)
            carousel.itemCount.push_back(static_cast<int>(items.size()));
        // Every user starts at item 0.
        carousel.firstItem.assign(carousel.itemCount.size(), 0);
        // Each picture is read from that user and item's thumbnail file; a missing file yields an
        // empty picture.
        carousel.picture = [settings](int user, int item) {
            return readThumbnailFile(settings.documentPath(thumbnailFileName(user, item)));
        };
        carousel.userName = [content](int user) { return content->userNames[user]; };
        carousel.itemTitle = [content](int user, int item) {
            const std::vector<FeedItem>& items = content->items[user];
            // An item past the end gets an empty title.
            return item < static_cast<int>(items.size()) ? items[item].title : std::string();
        };
        return result;
    };
    config.videoUrl = [content, urls](int user, int item) {
        std::string link;
        // A user out of range, or an item past the end, leaves the link empty, and the empty link
        // is still passed to urls->video.
        if (user >= 0 && user < static_cast<int>(content->items.size()) &&
            item < static_cast<int>(content->items[user].size()))
            link = content->items[user][item].link;
        return urls->video(link);
    };
    return config;
}

}
