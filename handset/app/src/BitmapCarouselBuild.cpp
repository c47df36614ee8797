#include "handscene/app/Builds.h"

#include "handscene/app/Commands.h"
#include "handscene/app/ThumbnailPictures.h"
#include "handscene/platform/Power.h"

#include <memory>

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
    config.loadContent = [settings](CarouselContent& carousel, const AbortCheck&) {
        carousel.userCount = BITMAP_PANELS;
        carousel.pictureWidth = 64;
        carousel.pictureHeight = 64;
        for (int u = 0; u < BITMAP_PANELS; ++u) {
            carousel.itemCount.push_back(BITMAP_FILES);
            carousel.firstItem.push_back(u % BITMAP_FILES);
        }
        // Item k of every panel is the bitmap with the digit k + 1.
        carousel.picture = [settings](int, int item) {
            return loadBmpThumbnail(settings.documentPath("img" + std::to_string(item + 1) + ".bmp"));
        };
        return 0;
    };
    // The display backlight stays at full power while the program runs.
    auto backlight = std::make_shared<std::unique_ptr<PowerRequirement>>();
    config.afterShow = [backlight] { *backlight = std::make_unique<PowerRequirement>("BKL1:"); };
    return config;
}

}
