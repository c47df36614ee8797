// The programs as a user sees them: real windows on an X server (a private Xvfb), content from
// a loopback service, screenshots checked for the highlighted panel's thumbnail.
#include "handscene/sample/SampleContent.h"
#include "handscene/sample/XScreenshot.h"

#include "AppTestSupport.h"
#include "WindowTestSupport.h"

// Before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <sys/stat.h>

using namespace handscene;
using namespace handscene_test;

namespace {

// White pixels in each quarter (top-left, top-right, bottom-left, bottom-right) of the box
// around the pixels near `colour` in the 3D view.
std::array<int, 4> whiteByQuarter(const RgbImage& image, Rgb colour)
{
    int left = image.width, right = 0, top = 160, bottom = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < image.width; ++x)
            if (pixelsNearAt(image, x, y, colour)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::array<int, 4> counts{};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const std::uint8_t* p = image.at(x, y);
            if (p[0] > 235 && p[1] > 235 && p[2] > 235)
                ++counts[(y > (top + bottom) / 2 ? 2 : 0) + (x > (left + right) / 2 ? 1 : 0)];
        }
    return counts;
}

// Twelve turns and scrolls 30 ms apart, as a hurried user gives them; then waits until the
// window rests, its last screenshot in `image`.
bool stormThenRest(XClient& x, const std::string& title, std::mt19937& dice, RgbImage& image)
{
    const unsigned long keys[] = {XK_Left, XK_Right, XK_Up, XK_Down};
    for (int k = 0; k < 12; ++k) {
        x.key(title, keys[dice() % 4]);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return waitForRest(title, image);
}

// Waits until the file holds `lines` lines; the last of them goes to `line`.
bool waitUntilRead(const std::string& path, int lines, std::string& line)
{
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream in(path);
        std::vector<std::string> read;
        for (std::string l; std::getline(in, l);)
            read.push_back(l);
        if (int(read.size()) >= lines) {
            line = read[std::size_t(lines) - 1];
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}

TEST(WindowTest, TheCarouselShowsTheHighlightedUsersThumbnailAndTurnsByKey)
{
    SampleService service;
    TempDir data;
    XClient x;
    ASSERT_TRUE(x.ok());
    Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path(),
                 "--browser=true"});
    ASSERT_TRUE(app.started());
    const std::vector<SampleUser> users = sampleUsers();
    RgbImage image;
    // User 1 ("brisk") is highlighted: its first thumbnail shows unblended.
    ASSERT_TRUE(waitForColour("3DGestix", users[1].items[0].colour, 3000, image));
    std::string error;
    writePng(testing::TempDir() + "handscene-window.png", image, error);
    EXPECT_EQ(image.width, 320);
    // The thumbnail stands upright and unmirrored: its white mark is in the top-left corner.
    const std::array<int, 4> white = whiteByQuarter(image, users[1].items[0].colour);
    EXPECT_GT(white[0], 20);
    EXPECT_EQ(white[1] + white[2] + white[3], 0);
    // A second start brings the first forward and ends at once.
    Program second({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
    EXPECT_EQ(second.wait(std::chrono::seconds(20)), 0);
    // Right turns to "tamsin", whose first thumbnail is cyan.
    x.key("3DGestix", XK_Right);
    ASSERT_TRUE(waitForColour("3DGestix", users[2].items[0].colour, 3000, image));
    // The Exit soft key ends the program.
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

// Storms of turns and scrolls. At each rest the front panel
// shows one whole thumbnail, upright, and the status names the highlighted panel: the item that
// Enter opens, or its user when a turn ended last.
TEST(WindowTest, AtEachRestAfterAStormOfTurnsAndScrollsTheFrontItemIsWholeAndNamed)
{
    SampleService service;
    TempDir data;
    const std::string opened = data.file("opened.txt");
    const std::string browser = data.write("browser.sh", "#!/bin/sh\necho \"$1\" >> " + opened + "\n");
    ASSERT_EQ(chmod(browser.c_str(), 0755), 0);
    XClient x;
    ASSERT_TRUE(x.ok());
    Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path(),
                 "--browser=" + browser});
    ASSERT_TRUE(app.started());
    const std::vector<SampleUser> users = sampleUsers();
    RgbImage image;
    ASSERT_TRUE(waitForColour("3DGestix", users[1].items[0].colour, 3000, image));
    std::mt19937 dice(7);
    for (int rest = 1; rest <= 4; ++rest) {
        SCOPED_TRACE("rest " + std::to_string(rest));
        ASSERT_TRUE(stormThenRest(x, "3DGestix", dice, image));
        x.key("3DGestix", XK_Return);
        std::string url;
        ASSERT_TRUE(waitUntilRead(opened, rest, url));
        std::size_t user = 0;
        std::size_t item = 0;
        for (std::size_t u = 0; u < users.size(); ++u)
            for (std::size_t i = 0; i < users[u].items.size(); ++i)
                if (url.find("/" + users[u].items[i].link + "/") != std::string::npos) {
                    user = u;
                    item = i;
                }
        const SampleItem& front = users[user].items[item];
        EXPECT_GE(waitForStatusAmong("3DGestix", {front.title, users[user].name}), 0)
            << "the status names " << front.title << " or " << users[user].name;
        if (front.colour.r + front.colour.g + front.colour.b < 3 * 200) { // a white mark shows on it
            const std::array<int, 4> white = whiteByQuarter(image, front.colour);
            EXPECT_GT(white[0], 20) << front.title << " whole and upright";
            EXPECT_EQ(white[1] + white[2] + white[3], 0) << front.title << " whole and upright";
        }
    }
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

// The same storm in Tesserine: at each rest the front panel, down its middle, shows one bitmap.
TEST(WindowTest, AtEachRestAfterAStormTesserinesFrontPanelShowsOneWholeBitmap)
{
    TempDir data;
    writeSampleBitmaps(data);
    XClient x;
    ASSERT_TRUE(x.ok());
    Program app({program("handscene-tesserine"), "--data-dir=" + data.path()});
    RgbImage image;
    ASSERT_TRUE(waitForColour("Tesserine", sampleBitmapColour(2), 3000, image));
    std::mt19937 dice(11);
    for (int rest = 1; rest <= 4; ++rest) {
        SCOPED_TRACE("rest " + std::to_string(rest));
        ASSERT_TRUE(stormThenRest(x, "Tesserine", dice, image));
        int bitmapsDownTheMiddle = 0;
        for (int b = 0; b < 5; ++b) {
            int pixels = 0;
            for (int y = 0; y < 160; ++y)
                pixels += pixelsNearAt(image, image.width / 2, y, sampleBitmapColour(b)) ? 1 : 0;
            bitmapsDownTheMiddle += pixels >= 4 ? 1 : 0;
        }
        EXPECT_EQ(bitmapsDownTheMiddle, 1);
    }
    x.chooseLastOptionsItem("Tesserine");
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

TEST(WindowTest, AHostileServiceEndsInLoadingFailedWithoutACrash)
{
    SampleService service(sampleUsers(), [](const std::string& path, HttpResponse& response) {
        if (path.find("thumb") == std::string::npos)
            return false;
        response.body = std::string(70000, '\xFF');
        return true;
    });
    TempDir data;
    XClient x;
    Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
    EXPECT_TRUE(waitForStatus("3DGestix", "Loading failed"));
    // The window still serves its soft keys.
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

TEST(WindowTest, TheEarlierBuildShowsBitmapThreeOnPanelTwo)
{
    TempDir data;
    writeSampleBitmaps(data);
    XClient x;
    Program app({program("handscene-tesserine"), "--data-dir=" + data.path()});
    RgbImage image;
    ASSERT_TRUE(waitForColour("Tesserine", sampleBitmapColour(2), 3000, image));
    std::string error;
    writePng(testing::TempDir() + "tesserine-window.png", image, error);
    x.chooseLastOptionsItem("Tesserine");
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

// A program's window may go away between the moment the tests find it and the moment they
// send it a key or read it (a second start giving way, an Exit): that is no error of the test.
TEST(WindowTest, WindowsThatGoAwayMeanwhileAreNoErrorForTheUserOrTheScreenshots)
{
    XClient x;
    ASSERT_TRUE(x.ok());
    std::atomic<bool> done{false};
    std::thread churn([&done] {
        Display* d = XOpenDisplay(nullptr);
        while (!done) {
            const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 64, 0, 0, 0);
            XStoreName(d, w, "Brief");
            XMapWindow(d, w);
            XSync(d, False);
            XDestroyWindow(d, w);
            XSync(d, False);
        }
        XCloseDisplay(d);
    });
    RgbImage image;
    std::string error;
    for (int i = 0; i < 300; ++i) {
        x.key("Brief", XK_F2);
        x.close("Brief");
        captureWindow("Brief", image, error);
    }
    done = true;
    churn.join();
    EXPECT_EQ(x.count("Brief"), 0) << "still working";
}
