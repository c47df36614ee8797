/*
 * Tests the web client against SampleService, a local HTTP server that answers the watch list,
 * feed and thumbnail paths from sample users and lets a test override any single path.
 * loadWebContent starts with the watch list, fetches feeds and thumbnails, and writes one cache
 * file per thumbnail into the data folder, returning a LOAD_ code. The tests cover how ServiceUrls
 * builds and encodes addresses, and how hostile or broken answers map to codes. They also cover
 * how cache writes meet folders, FIFOs and links, how large a thumbnail may be, and which leftover
 * save files a start removes.
 */
#include "handscene/app/WebClient.h"
#include "handscene/app/Builds.h"

#include "AppTestSupport.h"
#include "ImageFiles.h"
#include "handscene/imaging/JpegThumbnail.h"

#include "BoundedFifoCall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace handscene;
using namespace handscene_test;

TEST(WebClientTest, AddressesKeepTheServicePathsAndEncodeWhatTheServiceSent)
{
    Settings settings = testSettings("192.0.2.7:8080", "/tmp");
    settings.videoHost = "video.example";
    const ServiceUrls urls(settings);
    // The expected strings keep the service's doubled slashes exactly, and the watch list address
    // ends with the user that testSettings sets.
    EXPECT_EQ(urls.watchList, "http://192.0.2.7:8080//reelhive//watchlist.php//ulvara");
    EXPECT_EQ(urls.rss("anna"), "http://192.0.2.7:8080//reelhive//rss.php//anna");
    EXPECT_EQ(urls.thumbnail("v12"), "http://192.0.2.7:8080//reelhive//storage//thumb//v12_v12.jpg");
    EXPECT_EQ(urls.video("v12"), "http://video.example//reelhive//video_get.php//v12//3GP_DOWN");
    // The name is percent-encoded: '/' becomes %2F, space %20, CR and LF %0D%0A, and ':' %3A, so a
    // name cannot add path parts or header lines.
    EXPECT_EQ(urls.rss("../x y\r\nHost: evil"), urls.rssBase + "..%2Fx%20y%0D%0AHost%3A%20evil");
    // A leading dash passes unchanged.
    EXPECT_EQ(urls.video("-new-window"), urls.videoBase + "-new-window//3GP_DOWN");
    const std::string longLink(5000, 'k');
    // The link appears twice in a thumbnail address (as in v12_v12.jpg), plus the five characters
    // of "_" and ".jpg", and a 5000-character link is not cut.
    EXPECT_EQ(urls.thumbnail(longLink).size(), urls.thumbBase.size() + 2 * longLink.size() + 5);
}

TEST(WebClientTest, LoadsTablesAndWritesOneCacheFilePerThumbnail)
{
    SampleService service;
    TempDir data;
    WebContent content;
    // The data folder does not exist beforehand, yet the cache files are found in it afterwards.
    ASSERT_EQ(loadWebContent(testSettings(service.host(), data.path() + "/new/folder"), content), LOAD_OK);
    ASSERT_EQ(content.userCount(), 4);
    EXPECT_EQ(content.userNames, (std::vector<std::string>{"ulvara", "brisk", "tamsin", "odo"}));
    EXPECT_EQ(content.items[2].size(), 4u);
    EXPECT_EQ(content.items[2][1].title, "Bakery morning");
    for (int u = 0; u < 4; ++u)
        for (std::size_t k = 0; k < content.items[u].size(); ++k)
            EXPECT_EQ(std::filesystem::file_size(data.path() + "/new/folder/" + thumbnailFileName(u, int(k))), 24576u);
    // The first request is for the own user's watch list.
    EXPECT_EQ(service.paths().front(), "//reelhive//watchlist.php//ulvara");
}

namespace {

// One hostile answer, paired with the load code it must end in.
struct HostileCase {
    const char* name;
    // Answers the one path it is about; the sample service answers the rest.
    std::function<bool(const std::string&, HttpResponse&)> answer;
    // The LOAD_ code that loadWebContent must return for this case.
    int expected;
    int users; // expected user count (-1: not checked)
};

// Builds a response with the given body and status, 200 unless a status is passed.
HttpResponse page(std::string body, int status = 200)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

bool isWatchList(const std::string& path)
{
    return path.find("watchlist.php") != std::string::npos;
}

bool isFeed(const std::string& path)
{
    return path.find("rss.php") != std::string::npos;
}

bool isThumb(const std::string& path)
{
    return path.find("thumb") != std::string::npos;
}

// Gives repeatable pseudo-random bytes: each index is multiplied by a fixed constant, shifted down
// 13 bits and cut to a char, so every run sends the same data.
std::string binary(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

}

TEST(WebClientTest, HostileResponsesEndInACodeOrFewerItemsNeverACrash)
{
    const HostileCase cases[] = {
        {"watch list 404 page", [](auto& p, auto& r) { return isWatchList(p) && (r = page("gone", 404), true); },
         LOAD_OK, 1},
        {"watch list cut short",
         [](auto& p, auto& r) {
             if (!isWatchList(p))
                 return false;
             r = page(std::string(4000, 'w'));
             // Only 10 of the 4000 body bytes are sent, and the watch list fetch then fails rather
             // than giving a short list.
             r.sendOnly = 10;
             return true;
         },
         LOAD_WATCHLIST_URL_FAILED, -1},
        {"watch list huge", [](auto& p, auto& r) { return isWatchList(p) && (r = page("watching " + std::string(300000, 'x')), true); },
         LOAD_OK, 1},
        {"watch list binary", [](auto& p, auto& r) { return isWatchList(p) && (r = page(binary(70000)), true); },
         LOAD_OK, -1},
        {"watch list of hostile names",
         [](auto& p, auto& r) {
             // The names after the markers hold a parent path, a CR LF, a leading dash and an
             // empty name. The load still succeeds with five users, and the path check at the end
             // of the loop shows none of them reached a request unencoded.
             return isWatchList(p) &&
                    (r = page("watching bookmarks.php/../../etc\" bookmarks.php/a\r\nb\" bookmarks.php/-x\" "
                              "bookmarks.php/\"bookmarks.php/q\""),
                     true);
         },
         LOAD_OK, 5},
        {"watch list slow",
         [](auto& p, auto& r) {
             if (!isWatchList(p))
                 return false;
             r = page("late");
             // 3000 ms is past the 500 ms timeout set in the loop, so the watch list fetch fails.
             r.delay = std::chrono::milliseconds(3000);
             return true;
         },
         LOAD_WATCHLIST_URL_FAILED, -1},
        {"feed without markers", [](auto& p, auto& r) { return isFeed(p) && (r = page("<rss>nothing</rss>"), true); },
         LOAD_OK, 4},
        {"feed binary", [](auto& p, auto& r) { return isFeed(p) && (r = page(binary(60000)), true); }, LOAD_OK, 4},
        {"thumbnail 404", [](auto& p, auto& r) { return isThumb(p) && (r = page("<html>missing</html>", 404), true); },
         LOAD_THUMB_DECODE_FAILED, -1},
        {"thumbnail binary", [](auto& p, auto& r) { return isThumb(p) && (r = page(binary(5000)), true); },
         LOAD_THUMB_DECODE_FAILED, -1},
        {"thumbnail cut short",
         [](auto& p, auto& r) {
             if (!isThumb(p))
                 return false;
             // Only the first 200 bytes of a valid JPEG are sent: a cut thumbnail is a URL
             // failure, unlike a full body that cannot be decoded.
             const auto jpeg = thumbnailJpeg({1, 2, 3});
             r = page(std::string(jpeg.begin(), jpeg.end()));
             r.sendOnly = 200;
             return true;
         },
         LOAD_THUMB_URL_FAILED, -1},
    };
    // Each case gets its own service and data folder, so no cache file or request log carries
    // over.
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleService service(sampleUsers(), c.answer);
        TempDir data;
        Settings settings = testSettings(service.host(), data.path());
        // The short timeout keeps the slow case brief and decides its failure.
        settings.httpTimeoutMs = 500;
        WebContent content;
        EXPECT_EQ(loadWebContent(settings, content), c.expected);
        // A users value of -1 skips the count check.
        if (c.users >= 0) {
            EXPECT_EQ(content.userCount(), c.users);
        }
        // No requested path may hold CR, LF or a space, whatever names the watch list offered.
        for (const std::string& path : service.paths())
            EXPECT_EQ(path.find_first_of("\r\n "), std::string::npos) << path;
    }
}

TEST(WebClientTest, AFailedCacheWriteIsReported)
{
    SampleService service;
    TempDir data;
    // A folder where the first cache file should be: it cannot be opened for writing.
    std::filesystem::create_directory(data.file(thumbnailFileName(0, 0)));
    WebContent content;
    testing::internal::CaptureStdout();
    // A cache file that cannot be opened ends the load with LOAD_CACHE_WRITE_FAILED and a printed
    // "Failed to write" message.
    EXPECT_EQ(loadWebContent(testSettings(service.host(), data.path()), content), LOAD_CACHE_WRITE_FAILED);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to write"), std::string::npos);
}

// A FIFO named like a cache file: the load fails as a failed write does, at once.
TEST(WebClientTest, AFifoWhereACacheFileGoesFailsTheLoadAtOnce)
{
    SampleService service;
    TempDir data;
    const std::string fifo = data.file(thumbnailFileName(0, 0));
    ASSERT_TRUE(ombrix_test::makeFifo(fifo));
    WebContent content;
    int result = LOAD_OK;
    testing::internal::CaptureStdout();
    // Opening a FIFO for writing can block until a reader appears; the load must return within 10
    // seconds instead.
    EXPECT_TRUE(ombrix_test::returnsWithin(fifo, std::chrono::seconds(10), [&] {
        result = loadWebContent(testSettings(service.host(), data.path()), content);
    }));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, LOAD_CACHE_WRITE_FAILED);
    // The printed message names the FIFO path and says it is not a regular file.
    EXPECT_NE(printed.find(fifo + " is not a regular file"), std::string::npos) << printed;
}

// A cache file name that is a link to a file elsewhere: the load replaces the link with the
// cache file and leaves the file behind it alone.
TEST(WebClientTest, ACacheFileNameThatIsALinkIsReplacedNotWrittenThrough)
{
    SampleService service;
    TempDir data;
    TempDir elsewhere;
    const std::string outside = elsewhere.file("keep.txt");
    // The link target's content must survive the load unchanged.
    std::ofstream(outside) << "not a thumbnail\n";
    const std::string name = data.file(thumbnailFileName(0, 0));
    ASSERT_EQ(symlink(outside.c_str(), name.c_str()), 0);
    WebContent content;
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadWebContent(testSettings(service.host(), data.path()), content), LOAD_OK);
    testing::internal::GetCapturedStdout();
    std::ifstream kept(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a thumbnail\n");
    // symlink_status looks at the name itself, so this shows the link was replaced by a regular
    // file rather than followed.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
    EXPECT_GT(std::filesystem::file_size(name), 0u);
}

TEST(WebClientTest, AnUnreachableServiceFailsAtTheWatchList)
{
    int port;
    {
        // This service stops at the end of the block, leaving a port that nothing in this test
        // listens on.
        SampleService gone;
        port = std::stoi(gone.host().substr(gone.host().find(':') + 1));
    }
    TempDir data;
    WebContent content;
    // The very first request fails, so the code is the watch-list one.
    EXPECT_EQ(loadWebContent(testSettings("127.0.0.1:" + std::to_string(port), data.path()), content),
              LOAD_WATCHLIST_URL_FAILED);
}

namespace {

// 256 x 128: noise above, so that the file is larger than one feed page's buffer, flat blue
// below.
std::vector<std::uint8_t> noisyAboveBlueBelow()
{
    ombrix_test::JpegImage image;
    image.width = 256;
    image.height = 128;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // The pixel index times a fixed constant gives noise that compresses badly, which
            // makes the JPEG large; its three low bytes become red, green and blue.
            const std::uint32_t noise = (std::uint32_t(y * image.width + x) * 2654435761u) >> 8;
            const bool above = y < image.height / 2;
            // The bottom half is red 40, green 40, blue 220.
            image.pixels.insert(image.pixels.end(), {std::uint8_t(above ? noise : 40), std::uint8_t(above ? noise >> 8 : 40),
                                                     std::uint8_t(above ? noise >> 16 : 220)});
        }
    return ombrix_test::writeJpeg(image);
}

// A small thumbnail followed by padding up to `size` bytes, which decoding never reads.
std::vector<std::uint8_t> paddedTo(std::size_t size)
{
    std::vector<std::uint8_t> bytes = thumbnailJpeg({200, 30, 30});
    // Zero bytes after the image bring the body up to size without changing the picture.
    bytes.resize(size, 0);
    return bytes;
}

}

TEST(WebClientTest, ThumbnailsAreReadWholeUpToTheirCap)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> jpeg;
        int expected;
    } cases[] = {
        {"larger than a page buffer", noisyAboveBlueBelow(), LOAD_OK},
        {"at the cap", paddedTo(MAX_THUMBNAIL_BYTES), LOAD_OK},
        {"past the cap", paddedTo(MAX_THUMBNAIL_BYTES + 1), LOAD_THUMB_DECODE_FAILED},
    };
    // The first case must exceed one HTTP buffer by more than 8192 bytes, so it arrives in several
    // reads.
    ASSERT_GT(cases[0].jpeg.size(), HTTP_BUFFER_SIZE + 8192);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One user with one item means exactly one thumbnail is fetched, and its file is
        // thumbnailFileName(0, 0).
        const std::vector<SampleUser> users = {{"ulvara", {{"v1", "Only", {1, 2, 3}}}}};
        SampleService service(users, [&c](const std::string& path, HttpResponse& response) {
            if (!isThumb(path))
                return false;
            // Every thumbnail request gets this case's bytes.
            response = page(std::string(c.jpeg.begin(), c.jpeg.end()));
            return true;
        });
        TempDir data;
        WebContent content;
        // A body of exactly MAX_THUMBNAIL_BYTES loads, and one byte more makes the thumbnail fail
        // to decode.
        ASSERT_EQ(loadWebContent(testSettings(service.host(), data.path()), content), c.expected);
        if (c.expected != LOAD_OK)
            continue;
        std::ifstream file(data.file(thumbnailFileName(0, 0)), std::ios::binary);
        const std::vector<std::uint8_t> pixels((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_EQ(pixels.size(), THUMBNAIL_FILE_BYTES);
        // Only the large image is checked pixel by pixel; the padded cases test size handling
        // only.
        if (&c != &cases[0])
            continue;
        // The bottom row is blue (blue, green, red in the file), not the grey of missing data.
        for (int x = 0; x < THUMBNAIL_WIDTH; x += 31) {
            // Cache file pixels take 3 bytes, stored blue, green, red; this is column x of the
            // bottom row.
            const std::uint8_t* pixel = &pixels[(std::size_t(THUMBNAIL_HEIGHT - 1) * THUMBNAIL_WIDTH + x) * 3];
            // The ±8 tolerance allows for JPEG loss; grey here would mean the lower half was never
            // read.
            EXPECT_NEAR(pixel[0], 220, 8) << x;
            EXPECT_NEAR(pixel[1], 40, 8) << x;
            EXPECT_NEAR(pixel[2], 40, 8) << x;
        }
    }
}

// What saves of the programs' own files left when they were killed goes at start; nothing else,
// not a person's own copies.
TEST(WebClientTest, AStartRemovesWhatKilledSavesOfTheProgramsOwnFilesLeft)
{
    TempDir dir;
    // Each removed name is a dot, one of the program's cache or text file names,
    // ".handscene-save." and six characters.
    const std::vector<std::string> removed = {".img1-2.img.handscene-save.Ab3xY9", ".img0-0.img.handscene-save.000000",
                                              ".gsx-3.txt.handscene-save.QWERTY"};
    // Each kept name differs in one part: a bitmap or unrelated name, a letter where the number
    // goes, a five-character suffix, no leading dot, or another suffix.
    const std::vector<std::string> kept = {
        ".img1.bmp.handscene-save.Ab3xY9", ".notes.txt.handscene-save.Ab3xY9", ".imgA-2.img.handscene-save.Ab3xY9",
        ".img1-2.img.handscene-save.Ab3xY", "img1-2.img", "gsx-3.txt", ".gsx-1.txt.backup", ".gsx-1.txt.orig01",
        ".img0-0.img.before", ".img0-0.img.copy22"};
    for (const auto& names : {removed, kept})
        for (const std::string& name : names)
            dir.write(name, "old");
    // The return value is the number of removed files.
    EXPECT_EQ(removeLeftoverSaves(dir.path()), 3);
    for (const std::string& name : removed)
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
}
