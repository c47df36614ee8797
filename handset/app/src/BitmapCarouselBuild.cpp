#include "handscene/app/Builds.h"

#include "handscene/app/Commands.h"
#include "handscene/app/ThumbnailPictures.h"
#include "handscene/app/WebClient.h"
#include "handscene/platform/Power.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace handscene {

constexpr int BITMAP_PANELS = 9;
constexpr int BITMAP_FILES = 5;

ShellConfig bitmapCarouselBuild(const Settings& settings)
{
    ShellConfig config;
    config.title = "Tesserine";
    config.menu.leftLabel = "Options";
    config.menu.leftItems = {
        {"", "Record", IDM_GESTURE_RECORD},     {"", "Recognize", IDM_GESTURE_RECOGNIZE},
        {"", "Disable Tilt", IDM_TILT_DISABLE}, {"", "Enable Tilt", IDM_TILT_ENABLE},
        {"", "Exit", IDM_EXIT},
    };
    config.menu.rightLabel = "Connect";
    config.menu.rightCommand = IDM_CONNECT_SENSOR;
    // 0xEB is this build's gesture key; it has no video key.
    config.keys = deviceKeys(SCAN_OPEN_VIDEO, SCAN_OPEN_VIDEO);
    config.keyRules.gestureScan = SCAN_OPEN_VIDEO;
    config.keyRules.hasVideoKey = false;
    config.gesturesNeedEnabling = false;
    config.statusCreationText = "Not connected yet.";
    config.firstUser = 2;
    config.loadContent = [settings](CarouselContent& carousel, const AbortCheck& leaving) {
        carousel.userCount = BITMAP_PANELS;
        carousel.pictureWidth = 64;
        carousel.pictureHeight = 64;
        for (int u = 0; u < BITMAP_PANELS; ++u) {
            carousel.itemCount.push_back(BITMAP_FILES);
            carousel.firstItem.push_back(u % BITMAP_FILES);
        }
        // Item k of every panel is the bitmap with the digit k + 1, read once for all panels;
        // an Exit given meanwhile is taken between two bitmaps.
        auto pictures = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
        for (int k = 0; k < BITMAP_FILES; ++k) {
            if (leaving && leaving())
                return int(LOAD_CANCELLED);
            pictures->push_back(loadBmpThumbnail(settings.documentPath("img" + std::to_string(k + 1) + ".bmp")));
        }
        carousel.picture = [pictures](int, int item) { return (*pictures)[std::size_t(item)]; };
        return 0;
    };
    // The display backlight stays at full power while the program runs.
    auto backlight = std::make_shared<std::unique_ptr<PowerRequirement>>();
    config.afterShow = [backlight] { *backlight = std::make_unique<PowerRequirement>("BKL1:"); };
    return config;
}

}
